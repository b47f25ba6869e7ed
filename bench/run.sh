#!/usr/bin/env bash
# End-to-end timing on generated boards: for 100,000 and 1,000,000 holes of
# each shape (fixed seed), the wall time and peak memory of a conversion
# with -snone, the default -s2d and -s1d -x2 -y1, next to cp of a file as
# large as the output and a copy that reaches the disk before it ends (dd
# conv=fsync: the program flushes its output to disk before it takes its
# name), with the ratios to both, all from this one run. Each time is
# the median of RUNS runs (default 5) that replace the output of the one
# before, as rerunning a Makefile does; the peak is the largest seen.
# Usage: bench/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
quenlith=$build/quenlith
make_board=$build/bench/quenlith_make_board
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=${RUNS:-5}

# Prints "seconds peak_kib" of a command: the median wall time of $runs
# runs, measured here to the microsecond, and the largest peak that
# /usr/bin/time saw.
measure() {
  local times=() peak=0 start end kib
  for ((run = 0; run < runs; ++run)); do
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')")
    kib=$(cat "$work/time")
    ((kib > peak)) && peak=$kib
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk -v k="$peak" '{ t[NR] = $1 } END { printf "%.4f %d\n", t[int((NR + 1) / 2)], k }'
}

printf '%-10s %9s %-14s %8s %9s %10s %8s %10s %8s\n' shape holes options \
  seconds "peak MiB" "cp seconds" ratio "dd fsync" ratio
for count in 100000 1000000; do
  for shape in uniform pitch clustered; do
    board=$work/$shape-$count.drl
    "$make_board" "$shape" "$count" >"$board"
    "$quenlith" "-i$board" "-o$work/none.nc" -snone >/dev/null
    read -r cp_seconds _ < <(measure cp "$work/none.nc" "$work/copy.nc")
    read -r dd_seconds _ < <(measure dd "if=$work/none.nc" \
      "of=$work/copy.nc" bs=1M conv=fsync status=none)
    for options in "-snone" "-s2d" "-s1d -x2 -y1"; do
      # shellcheck disable=SC2086
      read -r seconds peak < <(measure "$quenlith" "-i$board" \
        "-o$work/out.nc" $options)
      ratio=$(awk -v a="$seconds" -v b="$cp_seconds" \
        'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
      dd_ratio=$(awk -v a="$seconds" -v b="$dd_seconds" \
        'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
      printf '%-10s %9d %-14s %8.3f %9.1f %10.4f %8s %10.4f %8s\n' \
        "$shape" "$count" "$options" "$seconds" \
        "$(awk -v k="$peak" 'BEGIN{print k/1024}')" "$cp_seconds" "$ratio" \
        "$dd_seconds" "$dd_ratio"
    done
  done
done
