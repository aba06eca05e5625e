#!/usr/bin/env bash
# The browser tests, as ctest runs them: installs playwright-core from the lock
# file into WORK (npm ci), then runs the tests with Node's test runner. Node,
# npm and chromium are required: a missing one fails the test.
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
mkdir -p "$work"
cp "$source_dir/tests/browser/package.json" "$source_dir/tests/browser/package-lock.json" \
   "$source_dir/tests/browser/"*.test.mjs "$work/"
cd "$work"
# playwright-core drives the installed chromium; it never downloads a browser.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if ! cmp -s package-lock.json node_modules/.package-lock.json.installed 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.package-lock.json.installed
fi
export AVSTACK_SOURCE_DIR="$source_dir" AVSTACK_OUTPUT_DIR="$work/output"
exec node --test --test-concurrency=1 --test-reporter=tap ./*.test.mjs
