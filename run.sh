#!/usr/bin/env bash
# The main job: builds avstack.so with the bench, and avstack.dll, then runs
# the bench on its built-in scenario, shows what every gauge shows and draws
# the panel: a picture of each gauge and of the whole avionics stack; then
# serves the live panel until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")"
scripts/packages.sh

# The live panel's port, tried before the build rather than after it.
port=${AVSTACK_LIVE_PORT:-8018}
if [[ $port != 0 ]] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run.sh: port $port is taken (a serve still running?); AVSTACK_LIVE_PORT=N ./run.sh serves on another port," \
       "AVSTACK_LIVE_PORT=0 on a free one" >&2
  exit 1
fi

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
exec build/native/avstack-bench serve --port "$port"
