#!/bin/sh
# Runs each benchmark of kw_bench (all its arguments) in a process of its own, so one benchmark's
# heap and caches do not carry into the next, five repetitions each, medians printed; pinned to
# one CPU when BENCH_CPU is set. Extra arguments go to every run.
#   bench/run.sh build/bench/kw_bench [--benchmark_...]
set -eu
bin=$1
shift
pin=""
[ -n "${BENCH_CPU:-}" ] && pin="taskset -c $BENCH_CPU"
start=$(date +%s)
first=1
for name in $("$bin" --benchmark_list_tests | sed 's#/.*##' | uniq); do
  out=$($pin "$bin" --benchmark_filter="^$name(/|\$)" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_display_aggregates_only=true "$@" 2>&1) || {
    echo "$out" >&2
    exit 1
  }
  if [ $first = 1 ]; then
    echo "$out" | grep -E 'median|Run on|CPU|^-|Benchmark'
    first=0
  else
    echo "$out" | grep -E 'median|ERROR'
  fi
done
echo "benchmarks: $(($(date +%s) - start)) s, each in a process of its own${pin:+, on CPU $BENCH_CPU}"
