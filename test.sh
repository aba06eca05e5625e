#!/usr/bin/env bash
# Builds both targets and passes every test: the native suite, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# (avstack.dll, the bench and the tests) under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh

jobs=$(nproc)

# Wine keeps its own prefix inside the build tree; creating it once up front
# keeps parallel tests from racing to create it.
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p build
[[ -f "$WINEPREFIX/system.reg" ]] || wineboot --init >/dev/null 2>&1 || true
wineserver --persistent=60 >/dev/null 2>&1 || true

for preset in native sanitize windows; do
  echo "== $preset"
  cmake --preset "$preset" -DAVSTACK_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
