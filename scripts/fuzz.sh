#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz, after building the fuzz preset:
#   scripts/fuzz.sh TARGET SECONDS   one target (module, calculator, scenario,
#                                    panel_config, live_request, live_stream)
#   scripts/fuzz.sh all SECONDS      each target in turn
# Inputs that find new coverage go to build/fuzz/corpus/TARGET; the committed
# seeds are only read. A crash leaves its input in build/fuzz/crashes/ and
# fails the script (after the other targets have run); reproduce it with build/fuzz/tests/fuzz/fuzz-TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(module calculator scenario panel_config live_request live_stream navigation_files)

usage() {
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS (targets: ${targets[*]})" >&2
  exit 2
}

(($# == 2)) || usage
[[ "$2" =~ ^[0-9]+$ ]] || usage
if [[ "$1" == all ]]; then
  chosen=("${targets[@]}")
elif [[ " ${targets[*]} " == *" $1 "* ]]; then
  chosen=("$1")
else
  usage
fi
seconds=$2

cmake --preset fuzz -DAVSTACK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mkdir -p build/fuzz/crashes
failures=0
for target in "${chosen[@]}"; do
  corpus=build/fuzz/corpus/$target
  log=build/fuzz/$target.log
  mkdir -p "$corpus"
  seeds=("tests/fuzz/$target.corpus")
  # The suite's scenario files and panel.cfg fixtures are seeds too.
  [[ "$target" == scenario ]] && seeds+=(tests/scenarios)
  [[ "$target" == panel_config ]] && seeds+=(tests/panels)
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="build/fuzz/crashes/$target-")
  [[ -f "tests/fuzz/$target.dict" ]] && options+=(-dict="tests/fuzz/$target.dict")

  if build/fuzz/tests/fuzz/fuzz-"$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    echo "fuzz $target: $runs executions in ${seconds} s, $coverage, no crash (log: $log)"
  else
    echo "fuzz $target: FAILED (log: $log)" >&2
    grep -v '^  ' "$log" | tail -40 >&2
    failures=$((failures + 1))
  fi
done
echo "fuzz: $((${#chosen[@]} - failures)) passed, $failures failed"
((failures == 0))
