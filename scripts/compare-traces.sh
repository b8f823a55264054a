#!/bin/sh
# Same seed, same game, on every build: runs every seeded script of tests/traces/ with two runner
# commands and fails at the first trace line where they differ.
#
#   scripts/compare-traces.sh "RUNNER_A" "RUNNER_B"
#   KW_ASSETS=build/assets scripts/compare-traces.sh "build/kiwadorin" "build-clang/kiwadorin"
#   scripts/compare-traces.sh "build/kiwadorin" "qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/kiwadorin"
#
# A runner command may carry a prefix (an emulator and its options); it is split at blanks. Both
# runs read the kit in KW_ASSETS (default: each runner's own built kit). A script names the
# runner options it needs on a line "# options: ...". The house-ads catalogue's lines are left
# out of the comparison: its retry comes from a worker on the wall clock, not from the script.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 \"RUNNER_A\" \"RUNNER_B\"  (optional environment: KW_ASSETS=DIR)" >&2
    exit 2
fi
runner_a=$1
runner_b=$2
root=$(cd "$(dirname "$0")/.." && pwd)
scripts_dir=${KW_TRACE_SCRIPTS:-$root/tests/traces}
work=$(mktemp -d "${TMPDIR:-/tmp}/kw-traces.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

set -- "$scripts_dir"/*.script
if [ ! -e "$1" ]; then
    echo "compare-traces: no scripts in $scripts_dir" >&2
    exit 2
fi

# run RUNNER SCRIPT OUT: one headless run, from the caller's folder (runner paths are relative to it).
run() {
    options=$(sed -n 's/^# options://p' "$2" | head -n 1)
    assets=
    if [ -n "${KW_ASSETS:-}" ]; then assets="--assets $(cd "$KW_ASSETS" && pwd)"; fi
    # shellcheck disable=SC2086  # the runner command and the options are lists of words
    if ! $1 --headless $options $assets --script "$2" --trace "$3.full" >"$3.out" 2>"$3.err"; then
        echo "compare-traces: $(basename "$2" .script): the runner \"$1\" failed:" >&2
        tail -n 5 "$3.err" >&2
        exit 1
    fi
    grep -v 'PRVAds\.json' "$3.full" >"$3" || true
}

failed=0
for script in "$@"; do
    name=$(basename "$script" .script)
    run "$runner_a" "$script" "$work/$name.a"
    run "$runner_b" "$script" "$work/$name.b"
    if cmp -s "$work/$name.a" "$work/$name.b"; then
        echo "compare-traces: $name: $(wc -l <"$work/$name.a") lines, the same"
        continue
    fi
    failed=1
    # The first line where they part, with its number.
    line=$(awk 'NR == FNR { a[FNR] = $0; next }
                { m = FNR; if (!(FNR in a) || a[FNR] != $0) { print FNR; found = 1; exit } }
                END { if (!found) print m + 1 }' "$work/$name.a" "$work/$name.b")
    echo "compare-traces: $name: the traces differ from line $line" >&2
    echo "  A ($runner_a): $(sed -n "${line}p" "$work/$name.a")" >&2
    echo "  B ($runner_b): $(sed -n "${line}p" "$work/$name.b")" >&2
done
exit "$failed"
