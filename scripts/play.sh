#!/bin/sh
# `make play`: the game in a window when there is a display, else a short headless demo run
# whose trace and dumps land in a folder named on the last line.
set -eu
build=${1:-build}
runner="$build/kiwadorin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$runner" --help 2>/dev/null | grep -q -- '--headless'; then
  exec "$runner"
fi
out="$build/play-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
sed "s|@OUT@|$out|g" scripts/demo.script > "$out/demo.script"
"$runner" --headless --script "$out/demo.script" --trace "$out/trace.jsonl"
echo "headless demo written to: $out"
