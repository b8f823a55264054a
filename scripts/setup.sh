#!/bin/sh
# Installs what the build, the tests and the runner need from Debian's packages.
# Idempotent: packages already installed are skipped, so it costs nothing the second time.
#   scripts/setup.sh --arm   also the ARM cross builds' toolchains, their :arm64 and :armhf
#                            libraries and qemu-user (scripts/arm.sh)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
arm=""
[ "${1:-}" = "--arm" ] && arm="arm64 armhf"

pkgs="build-essential cmake ninja-build pkg-config git
libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
libfreetype-dev libpng-dev libjpeg-dev rapidjson-dev libpugixml-dev libcurl4-openssl-dev libcpp-httplib-dev
clang-14 libclang-rt-14-dev
libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
python3 python3-pil vorbis-tools sox fonts-dejavu-core
openjdk-17-jdk-headless xvfb xauth xdotool"
if [ -f "$here/assets/debian-packages.txt" ]; then
  pkgs="$pkgs $(grep -v '^#' "$here/assets/debian-packages.txt" | tr '\n' ' ')"
fi

# The cross builds need the target's own copy of every library the engine, the game library and
# the unit tests link; the loader and C library under qemu come with them (libc6:arm64, :armhf).
for a in $arm; do
  pkgs="$pkgs qemu-user crossbuild-essential-$a"
  for p in libfreetype-dev libpng-dev libjpeg62-turbo-dev libpugixml-dev libcurl4-openssl-dev libgtest-dev; do pkgs="$pkgs $p:$a"; done
done

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "setup: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
for a in $arm; do
  dpkg --print-foreign-architectures | grep -qx "$a" || $SUDO dpkg --add-architecture "$a"
done
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
