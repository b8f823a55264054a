#!/bin/sh
# The ARM cross builds and their tests under qemu-user (`make arm`, CI):
#   scripts/arm.sh [TARGET...]   arm64, armhf (default both)
# Each target builds in build-TARGET (the engine, the skeleton runtime, the game library, the
# headless runner, the unit and sim tests) and runs `ctest -L TARGET` there. When an x86-64
# runner is built ($BUILD/kiwadorin, default build/), the cross-built runner's traces of every
# tests/traces/*.script are compared with its traces as one of those tests.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${JOBS:-$(nproc)}
reference="$(pwd)/${BUILD:-build}/kiwadorin"
[ $# -gt 0 ] || set -- arm64 armhf
scripts/setup.sh --arm
for target in "$@"; do
  case "$target" in
    arm64) toolchain=aarch64-linux-gnu ;;
    armhf) toolchain=arm-linux-gnueabihf ;;
    *) echo "arm.sh: unknown target $target (arm64 or armhf)" >&2; exit 2 ;;
  esac
  ref=""
  [ -x "$reference" ] && ref="-DKW_REFERENCE_RUNNER=$reference"
  # shellcheck disable=SC2086  # CMAKE_ARGS is a list of options
  cmake -S . -B "build-$target" -G Ninja --toolchain "cmake/toolchains/$toolchain.cmake" -DKW_WINDOW=OFF \
        -DKW_BENCH=OFF $ref ${CMAKE_ARGS:-} >/dev/null
  cmake --build "build-$target" -j "$jobs"
  (cd "build-$target" && ctest -L "$target" --output-on-failure -j "$jobs" --timeout 900)
done
