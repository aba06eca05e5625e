#!/usr/bin/env bash
# `avstack-bench render` of the built-in scenario beside `avstack-bench show`,
# whole processes run in turn, PAIRS times: prints the median of each, the
# ratio of the medians, and the load the machine was under. Measured by hand,
# never a test:
#   tests/benchmarks/render_ratio.sh [BUILD_DIR [PAIRS]]   (default build/native, 15)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/benchmarks/whole_runs.sh
build=${1:-build/native}
pairs=${2:-15}
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT

show_times=() render_times=()
for ((i = 0; i < pairs; i++)); do
  show_times+=("$(seconds "$build/avstack-bench" show --module "$build/avstack.so")")
  render_times+=("$(seconds "$build/avstack-bench" render --module "$build/avstack.so" --output "$output")")
done

show=$(median "${show_times[@]}")
render=$(median "${render_times[@]}")
awk -v show="$show" -v render="$render" -v pairs="$pairs" 'BEGIN {
  printf "show %.2f ms, render %.2f ms (medians of %d pairs): render / show %.2fx\n", show * 1e3, render * 1e3, pairs,
         render / show }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
