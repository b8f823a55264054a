#!/bin/sh
# The settled opening screen of every registered scene in three window shapes.
#   scripts/shots.sh BUILD update    rewrites the reference shots in tests/shots/ (make shots)
#   scripts/shots.sh BUILD gallery   writes BUILD/gallery/ with an index.html (make gallery)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mode=$2
runner="$build/kiwadorin"
shapes="4x3:640x480 16x9:854x480 19.5x9:1040x480"
case "$mode" in
  update) out="$here/tests/shots" ;;
  gallery) out="$build/gallery" ;;
  *) echo "usage: $0 BUILD update|gallery" >&2; exit 2 ;;
esac
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
scenes=$("$runner" --list-scenes)
# The settled moment of a scene (tests/shots/settle.txt).
settle_of() {
  awk -v s="$1" '$1 == "default" { d = $2 } $1 == s { v = $2 } END { print (v != "" ? v : d) }' \
    "$here/tests/shots/settle.txt"
}
failed=0
if [ "$mode" = gallery ]; then
  {
    echo '<!doctype html><meta charset="utf-8"><title>Kiwadorin scenes</title>'
    echo '<style>body{font-family:sans-serif;background:#222;color:#eee}td{padding:6px;vertical-align:top}img{height:240px}</style>'
    echo '<h1>Every scene, settled, in three window shapes</h1><table>'
    echo '<tr><th>scene</th><th>4:3</th><th>16:9</th><th>19.5:9</th></tr>'
  } > "$out/index.html"
fi
for scene in $scenes; do
  [ "$mode" = gallery ] && printf '<tr><td>%s</td>' "$scene" >> "$out/index.html"
  for shape in $shapes; do
    name=${shape%%:*}
    size=${shape#*:}
    file="$out/$scene-$name.png"
    if [ "$mode" = update ]; then
      printf 'wait %s\nexpect-shot %s\n' "$(settle_of "$scene")" "$file" > "$tmp/s"
      if ! "$runner" --headless --window "$size" --start "$scene" --script "$tmp/s" --trace /dev/null --update-shots \
          2> "$tmp/err"; then
        echo "shots: $scene $name:" >&2; cat "$tmp/err" >&2; failed=1
      fi
    else
      printf 'wait %s\nshot %s\n' "$(settle_of "$scene")" "$file" > "$tmp/s"
      # The runner's errors are shown, on the terminal and in the page, in the place of the picture.
      if "$runner" --headless --window "$size" --start "$scene" --script "$tmp/s" --trace /dev/null 2> "$tmp/err"; then
        printf '<td><img src="%s" alt="%s %s"></td>' "$scene-$name.png" "$scene" "$name" >> "$out/index.html"
      else
        echo "gallery: $scene $name:" >&2; cat "$tmp/err" >&2; failed=1
        printf '<td><pre style="color:#f88;white-space:pre-wrap;max-width:40em">%s</pre></td>' \
          "$(grep -v '^\[kiwadorin\] settings:' "$tmp/err" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')" >> "$out/index.html"
      fi
    fi
  done
  [ "$mode" = gallery ] && echo '</tr>' >> "$out/index.html"
done
[ "$mode" = gallery ] && echo '</table>' >> "$out/index.html"
echo "shots: $(ls "$out"/*.png 2>/dev/null | wc -l) pictures in $out"
exit $failed
