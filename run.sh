#!/usr/bin/env bash
# The main job: builds avstack.so with the bench, and avstack.dll, then runs
# the bench on its built-in scenario, shows what every gauge shows and draws
# the panel: a picture of each gauge and of the whole avionics stack; then
# serves the live panel until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh

jobs=$(nproc)
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo
echo "Built build/native/avstack.so and build/windows/avstack.dll."
echo
build/native/avstack-bench show
echo
build/native/avstack-bench render
echo
echo "The avionics stack: build/native/pictures/stack.png (each gauge beside it, as NAME.png)."
echo
echo "The live panel: open the address below in a browser; Ctrl-C ends it."
exec build/native/avstack-bench serve --port "${AVSTACK_LIVE_PORT:-8018}"
