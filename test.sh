#!/usr/bin/env bash
# Builds both targets and passes every test: the native suite, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build
# (avstack.dll, the bench and the tests) under Wine, the browser test against
# each of them, and a short run of each fuzz target. It goes through every
# part whatever an earlier one did, and ends with one verdict line giving each
# part's counts and why any test was skipped; it exits non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")"
scripts/packages.sh || exit
# JSBSim for fly's flight test, which is skipped, saying why, where it cannot be had.
scripts/jsbsim.sh || echo "test.sh: JSBSim not unpacked; fly.shipped_route_passes_the_markers is skipped"

jobs=${AVSTACK_JOBS:-$(nproc)} # a shared machine can ask for fewer
results=build/test-results
counts=tests/tools/test_counts.py

# Wine keeps its own prefix inside the build tree; creating it once up front
# keeps parallel tests from racing to create it.
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p build
rm -rf "$results"
mkdir -p "$results"
[[ -f "$WINEPREFIX/system.reg" ]] || wineboot --init >/dev/null 2>&1 || true
wineserver --persistent=60 >/dev/null 2>&1 || true

verdict=()   # each part's counts, in order
failed=0
browser=()   # LABEL=FILE of each preset's browser test
not_built=() # the presets whose browser test could not run

label() { [[ "$1" == windows ]] && echo Windows || echo "$1"; }

# A part's counts: the skipped tests and their reasons are printed, and the
# closing counts line is added to the verdict.
count() {
  local told
  told=$(python3 "$counts" "$@") || { verdict+=("$1 not counted"); failed=1; return; }
  sed '$d' <<<"$told"
  verdict+=("$(tail -n 1 <<<"$told")")
}

for preset in native sanitize windows; do
  echo "== $preset"
  if ! cmake --preset "$preset" -DAVSTACK_WARNINGS_AS_ERRORS=ON >/dev/null ||
     ! cmake --build --preset "$preset" -j "$jobs"; then
    verdict+=("$(label "$preset") not built")
    not_built+=("$(label "$preset")")
    failed=1
    continue
  fi
  # The browser test apart, so that its counts are told as a part of their own.
  ctest --preset "$preset" -j "$jobs" -E '^browser\.' --output-junit "$PWD/$results/$preset.xml" || failed=1
  ctest --preset "$preset" -R '^browser\.' --output-junit "$PWD/$results/$preset-browser.xml" || failed=1
  if [[ -f "$results/$preset.xml" ]]; then
    count "$(label "$preset")" "$(label "$preset")=$results/$preset.xml"
  else
    verdict+=("$(label "$preset") tests not run")
    failed=1
  fi
  [[ -f "$results/$preset-browser.xml" ]] && browser+=("$(label "$preset")=$results/$preset-browser.xml")
done

if ((${#browser[@]} > 0)); then
  count browser "${browser[@]}"
else
  verdict+=("browser not run")
fi
((${#not_built[@]} > 0)) && verdict[-1]+=" (not run in ${not_built[*]}: not built)"

# Each fuzz target for a few seconds (scripts/fuzz.sh runs one longer).
echo "== fuzz"
scripts/fuzz.sh all 5 | tee "$results/fuzz.txt" || failed=1
fuzz=$(sed -n 's/^fuzz: \([0-9]* passed, [0-9]* failed\)$/\1/p' "$results/fuzz.txt")
verdict+=("fuzz ${fuzz:-not run (see above)}")

line=$(printf '%s; ' "${verdict[@]}")
line=${line%; }
if ((failed)); then
  echo "test.sh: FAILED: $line"
  exit 1
fi
echo "test.sh: all passed: $line"
