#!/usr/bin/env bash
# `avstack-bench run` over the suite's scenario files 100 times over (1,300
# files), with --jobs 1 and --jobs N, alternately, five times each, and beside
# another bench (an older build) when one is given: prints the median of each,
# cases a second, the ratios and the load. Measured by hand, never a test:
#   tests/benchmarks/many_files.sh [BUILD_DIR [JOBS [OTHER_BENCH OTHER_MODULE]]]
#   (default build/native and 8; OTHER_BENCH is run without --jobs)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/benchmarks/whole_runs.sh
build=${1:-build/native}
jobs=${2:-8}
other=${3:-}
other_module=${4:-}
rounds=5
[[ -x /usr/bin/time ]] || { echo "many_files.sh needs /usr/bin/time (Debian's time package)" >&2; exit 2; }

files=()
for ((i = 0; i < 100; i++)); do files+=("$PWD"/tests/scenarios/*.scn); done
cases=$("$build/avstack-bench" run --jobs 1 --module "$build/avstack.so" "${files[@]}" | tail -1 | cut -d' ' -f1)

one=() many=() others=()
for ((i = 0; i < rounds; i++)); do
  one+=("$(seconds "$build/avstack-bench" run --jobs 1 --module "$build/avstack.so" "${files[@]}")")
  many+=("$(seconds "$build/avstack-bench" run --jobs "$jobs" --module "$build/avstack.so" "${files[@]}")")
  [[ -z $other ]] || others+=("$(seconds "$other" run --module "$other_module" "${files[@]}")")
done
one=$(median "${one[@]}")
many=$(median "${many[@]}")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
awk -v t="$one" -v n="$cases" 'BEGIN {printf "run --jobs 1: %.3f s for %d files, %d cases, %.0f cases a second\n", t, 1300, n, n / t}'
awk -v t="$many" -v n="$cases" -v j="$jobs" -v one="$one" \
  'BEGIN {printf "run --jobs %d: %.3f s, %.0f cases a second, %.3f x --jobs 1\n", j, t, n / t, t / one}'
if [[ -n $other ]]; then
  other=$(median "${others[@]}")
  awk -v t="$other" -v n="$cases" -v one="$one" \
    'BEGIN {printf "other bench: %.3f s, %.0f cases a second; --jobs 1 is %.3f x it\n", t, n / t, one / t}'
fi
