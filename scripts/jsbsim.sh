#!/usr/bin/env bash
# Unpacks JSBSim, the flight dynamics program that `avstack-bench fly` runs,
# into build/jsbsim/usr/games/JSBSim: Debian's flightgear package is fetched
# with apt-get download and only its JSBSim program taken out with dpkg -x,
# without the 1.8 GB of scenery and aircraft data the package depends on.
# JSBSim itself needs libz, libexpat and the C++ runtime, which Debian 12 has.
# Does nothing where build/jsbsim already holds a program that runs.
set -euo pipefail
cd "$(dirname "$0")/.."

target=build/jsbsim
program=$target/usr/games/JSBSim
if [[ -x "$program" ]] && "$program" --version >/dev/null 2>&1; then
  echo "scripts/jsbsim.sh: $program is there"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As root, apt-get warns that its _apt user cannot reach the folder and
# downloads all the same.
download() { (cd "$work" && apt-get download -q flightgear); }
# Package lists may be missing or old on a fresh machine: as root they are
# fetched once and the download tried again.
if ! download && { ((EUID != 0)) || ! apt-get update -q || ! download; }; then
  echo "scripts/jsbsim.sh: apt-get download flightgear failed; as root, 'apt-get update' first" >&2
  exit 1
fi
dpkg -x "$work"/flightgear_*.deb "$work/package"
mkdir -p "$target/usr/games"
cp "$work/package/usr/games/JSBSim" "$program.new"
mv "$program.new" "$program"
cp "$work/package/usr/share/doc/flightgear/copyright" "$target/copyright" 2>/dev/null || true
"$program" --version >/dev/null 2>&1 || {
  echo "scripts/jsbsim.sh: $program does not run here (it needs libz, libexpat and the C++ runtime)" >&2
  exit 1
}
echo "scripts/jsbsim.sh: unpacked $program"
