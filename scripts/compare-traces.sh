#!/bin/sh
# scripts/compare-traces.sh A B: plays every tests/traces/*.script headless with runner command
# A and with runner command B and compares what the two runs left: the trace, every file the
# script wrote (dumps) and the exit status. A command may carry a prefix, such as an emulator:
#   scripts/compare-traces.sh build/kiwadorin "qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/kiwadorin"
# A script names the options it runs with on a line "# runner: OPTIONS". Exit 1 on any
# difference, naming the script and showing the first lines that differ.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 RUNNER-A RUNNER-B" >&2; exit 2; }
# The runs play in folders of their own: a word of a command that names a file here is made absolute.
absolute() {
  out=""
  for w in $1; do
    case "$w" in /*) ;; *) [ -e "$w" ] && w="$(pwd)/$w" ;; esac
    out="$out $w"
  done
  echo "$out"
}
runner_a=$(absolute "$1")
runner_b=$(absolute "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# play SIDE COMMAND SCRIPT OPTIONS: one run in a folder of its own, its status in "status".
play() {
  mkdir -p "$work/$1"
  # shellcheck disable=SC2086  # the command and the options are lists of words
  (cd "$work/$1" && exec $2 --headless $4 --script "$3" --trace trace.jsonl >stdout.txt 2>stderr.txt) &&
    echo 0 > "$work/$1.status" || echo $? > "$work/$1.status"
  rm -f "$work/$1/stdout.txt" "$work/$1/stderr.txt"
  mv "$work/$1.status" "$work/$1/status"
}

failed=0 compared=0
for script in "$here"/tests/traces/*.script; do
  [ -f "$script" ] || continue
  name=$(basename "$script" .script)
  opts=$(sed -n 's/^# runner: //p' "$script" | head -n 1)
  rm -rf "$work/a" "$work/b"
  play a "$runner_a" "$script" "$opts"
  play b "$runner_b" "$script" "$opts"
  compared=$((compared + 1))
  if diff -r "$work/a" "$work/b" >/dev/null; then
    echo "same: $name ($(wc -l < "$work/a/trace.jsonl") trace lines, $(ls "$work/a" | wc -l) files, exit $(cat "$work/a/status"))"
    [ "$(cat "$work/a/status")" -eq 0 ] || { echo "  but $name exits $(cat "$work/a/status") on both" >&2; failed=1; }
  else
    echo "DIFFERS: $name" >&2
    diff -ru "$work/a" "$work/b" | head -n 40 >&2 || true
    failed=1
  fi
done
[ "$compared" -gt 0 ] || { echo "no script in $here/tests/traces" >&2; exit 1; }
exit "$failed"
