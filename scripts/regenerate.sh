#!/usr/bin/env bash
# After a change to what a gauge shows: builds the native preset and stores
# anew every file the tests compare a gauge's look or text with, each only
# where it changed (a picture where its pixels differ, so that one whose
# pixels stay keeps its bytes), then runs those tests. On a tree where
# nothing changed it changes nothing. What it cannot write (the scenarios'
# expectations) is listed in the README, "After changing what a gauge shows".
#   the picture cases        tests/pictures/NAME.png (drawn by Pictures.*)
#   the built-in scenario    tests/pictures/render/*.png, which both benches are held to
#   the README's stack       docs/stack.png
#   the gauge reference      docs/gauges.md
#   the first scenario       its two documented runs in bench/scenario/scenario-language.md
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${AVSTACK_JOBS:-4}
build=$PWD/build/native
fresh=$build/regenerated

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
rm -rf "$fresh"
mkdir -p "$fresh"

# The picture cases write each picture they draw beside the build, stored or
# not; failing is what they may do here.
rm -f "$build"/tests/pictures/*.actual.png
ctest --preset native -R '/Pictures\.' -j "$jobs" >"$fresh/pictures.log" 2>&1 || true
pairs=()
for actual in "$build"/tests/pictures/*.actual.png; do
  [[ -e "$actual" ]] || continue
  name=$(basename "$actual" .actual.png)
  pairs+=("$actual" "tests/pictures/$name.png")
done
if ((${#pairs[@]} == 0)); then
  echo "regenerate: the picture cases drew nothing: $fresh/pictures.log" >&2
  exit 1
fi

"$build/avstack-bench" render --output "$fresh/render" >/dev/null
for picture in "$fresh"/render/*.png; do
  pairs+=("$picture" "tests/pictures/render/$(basename "$picture")")
done
pairs+=("$fresh/render/stack.png" docs/stack.png)
"$build/tests/avstack-store-pictures" "${pairs[@]}"

"$build/avstack-bench" describe --output "$fresh/gauges.md" >/dev/null
if ! cmp -s "$fresh/gauges.md" docs/gauges.md; then
  cp "$fresh/gauges.md" docs/gauges.md
  echo "stored docs/gauges.md"
fi

cmake -DBENCH="$build/avstack-bench" -DMODULE="$build/avstack.so" -DSOURCE_DIR="$PWD" \
      -DOUTPUT="$fresh/first-scenario" -DREGENERATE=ON -P tests/check_first_scenario.cmake |
  sed -n 's/^-- stored/stored/p'

# What still fails is for a hand: a scenario's expectation, a case whose
# scenario no longer passes.
if ! ctest --preset native -j "$jobs" \
     -R '(/Pictures\.|^render\.builtin_scenario|^render\.matches_the_linux_pictures|^describe\.matches_docs|^docs\.first_scenario)' \
     >"$fresh/check.log" 2>&1; then
  grep -E '^\s+[0-9]+ - ' "$fresh/check.log" >&2 || true
  echo "regenerate: these still fail (their scenarios' expectations are edited by hand): $fresh/check.log" >&2
  exit 1
fi
echo "regenerate: every stored picture and text is what the build gives"
