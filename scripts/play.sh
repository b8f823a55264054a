#!/bin/sh
# `make play`: the game in a window when there is a display; else (or when no window opens) a
# short headless demo run whose screenshots, dumps and trace land in a folder named on the
# last line.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runner="$build/kiwadorin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Exit status 2 with no options given means the window could not be opened.
  status=0
  "$runner" --trace /dev/null || status=$?
  [ "$status" -ne 2 ] && exit "$status"
  echo "no window could be opened; running the headless demo instead" >&2
fi
out="$(cd "$build" && pwd)/play-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
sed "s|@OUT@|$out|g" "$here/demo.script" > "$out/demo.script"
"$runner" --headless --script "$out/demo.script" --trace "$out/trace.jsonl"
echo "headless demo written to: $out"
