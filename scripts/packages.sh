#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present.
# As root it installs whatever is missing (adding the i386 architecture for
# Wine's 32-bit half); otherwise it names the missing packages and fails.
set -euo pipefail

packages=(
  # both targets
  cmake ninja-build g++ pkg-config
  g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev unzip
  # JSBSim's libraries (scripts/jsbsim.sh unpacks the program alone from Debian's flightgear)
  libexpat1 zlib1g
  wine wine32:i386 wine64
  # drawing: the bench's pictures (both targets) and the artwork
  libstb-dev libisal-dev zlib1g-dev libz-mingw-w64-dev fonts-dseg fonts-dejavu-core
  python3 python3-cairo
  # the live panel: HTTP (Boost.Beast) and JSON for the server; cpp-httplib as its tests' client; node and chromium for its browser tests
  libboost-dev nlohmann-json3-dev libcpp-httplib-dev
  nodejs chromium
  # fuzzing: clang with libFuzzer and the sanitizers' runtimes
  clang-14 libclang-rt-14-dev
)
# npm comes with some builds of nodejs, whose package then conflicts with
# Debian's npm: that one is needed only when no npm command is there.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if ((EUID != 0)); then
  echo "These Debian packages are missing; install them as root:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
