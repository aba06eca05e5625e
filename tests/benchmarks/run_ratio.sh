#!/usr/bin/env bash
# Ten simulated hours of `avstack-bench run` beside the same ticks on the bare
# host, alternately, five times each: prints the median of each, their ratio,
# and the run's peak resident memory. Measured by hand, never a test:
#   tests/benchmarks/run_ratio.sh [BUILD_DIR]   (default build/native)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/benchmarks/whole_runs.sh
build=${1:-build/native}
rounds=5
scenario=tests/benchmarks/ten_hours.scn
[[ -x /usr/bin/time ]] || { echo "run_ratio.sh needs /usr/bin/time (Debian's time package)" >&2; exit 2; }

bench_times=() bare_times=()
for ((i = 0; i < rounds; i++)); do
  bench_times+=("$(seconds "$build/avstack-bench" run --module "$build/avstack.so" "$scenario")")
  bare_times+=("$(seconds "$build/tests/avstack-bare-host" "$build/avstack.so" 648000)")
done
peak=$( { /usr/bin/time -f "%M" "$build/avstack-bench" run --module "$build/avstack.so" "$scenario" >/dev/null; } 2>&1 | tail -1)

bench=$(printf "%.4f" "$(median "${bench_times[@]}")")
bare=$(printf "%.4f" "$(median "${bare_times[@]}")")
echo "avstack-bench run, 648000 ticks of 8 gauges: ${bench} s (median of $rounds), peak $((peak / 1024)) MiB resident"
echo "bare host, the same ticks:                  ${bare} s (median of $rounds)"
awk -v bench="$bench" -v bare="$bare" 'BEGIN {printf "run / bare host: %.2fx\n", bench / bare}'
