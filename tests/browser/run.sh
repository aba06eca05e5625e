#!/usr/bin/env bash
# The browser tests, as ctest runs them: installs playwright-core from the lock
# file (npm ci, from the npm registry) once per clone, into SOURCE_DIR/build/node,
# which every build tree's WORK links to, then runs the tests with Node's test
# runner. Node, npm and chromium are required: a missing one fails the test.
#   run.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
for command in node npm; do
  command -v "$command" >/dev/null || { echo "$command is missing: run scripts/packages.sh" >&2; exit 1; }
done
if [[ -z "${AVSTACK_CHROMIUM:-}" ]] && ! command -v chromium >/dev/null; then
  echo "chromium is missing: run scripts/packages.sh (or set AVSTACK_CHROMIUM)" >&2
  exit 1
fi
# playwright-core drives the installed chromium; it never downloads a browser.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
shared="$source_dir/build/node"
mkdir -p "$shared" "$work"
(
  # One install at a time, whichever build tree asks first.
  flock 9
  cp "$source_dir/tests/browser/package.json" "$source_dir/tests/browser/package-lock.json" "$shared/"
  if ! cmp -s "$shared/package-lock.json" "$shared/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$shared" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$shared/package-lock.json" "$shared/node_modules/.package-lock.json.installed"
  fi
) 9>"$shared/.install-lock"
cp "$source_dir/tests/browser/"*.test.mjs "$work/"
cd "$work"
# A build tree made before the shared install holds its own copy: replaced by the link.
[[ -L node_modules ]] || rm -rf node_modules package.json package-lock.json
ln -sfn "$shared/node_modules" node_modules
export AVSTACK_SOURCE_DIR="$source_dir" AVSTACK_OUTPUT_DIR="$work/output"
exec node --test --test-concurrency=1 --test-reporter=tap ./*.test.mjs
