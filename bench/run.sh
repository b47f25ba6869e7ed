#!/usr/bin/env bash
# End-to-end timing on generated boards: for 100,000 and 1,000,000 holes of
# each shape (fixed seed), the wall time and peak memory of a conversion
# with -snone, the default -s2d and -s1d -x2 -y1, next to cp of a file as
# large as the output, with the ratios, all from this one run.
# Usage: bench/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
quenlith=$build/quenlith
make_board=$build/bench/quenlith_make_board
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "seconds peak_kib" of one command: the wall time measured here to
# the microsecond, the peak from /usr/bin/time.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v k="$(cat "$work/time")" \
    'BEGIN { printf "%.4f %d\n", e - s, k }'
}

printf '%-10s %9s %-14s %8s %9s %10s %8s\n' shape holes options seconds \
  "peak MiB" "cp seconds" ratio
for count in 100000 1000000; do
  for shape in uniform pitch clustered; do
    board=$work/$shape-$count.drl
    "$make_board" "$shape" "$count" >"$board"
    "$quenlith" "-i$board" "-o$work/none.nc" -snone >/dev/null
    read -r cp_seconds _ < <(measure cp "$work/none.nc" "$work/copy.nc")
    for options in "-snone" "-s2d" "-s1d -x2 -y1"; do
      # shellcheck disable=SC2086
      read -r seconds peak < <(measure "$quenlith" "-i$board" \
        "-o$work/out.nc" $options)
      ratio=$(awk -v a="$seconds" -v b="$cp_seconds" \
        'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
      printf '%-10s %9d %-14s %8.3f %9.1f %10.4f %8s\n' "$shape" "$count" \
        "$options" "$seconds" "$(awk -v k="$peak" 'BEGIN{print k/1024}')" \
        "$cp_seconds" "$ratio"
    done
  done
done
