#!/usr/bin/env bash
# Measures the working tree against BASE (any git revision) side by side:
# both are built in Release, then each case runs old and new in turn RUNS
# times on the same board, and the table gives the median of the paired
# ratios new/old with both medians and both peak memories (the largest
# resident set, from GNU time). The last line measures -snone against a
# copy of the same board that also reaches the disk.
# A run longer than LIMIT seconds (default 120) is stopped and counted at
# LIMIT: a quadratic BASE would otherwise take hours.
# Usage: bench/compare.sh BASE [RUNS [LIMIT]]
set -euo pipefail
base=${1:?usage: bench/compare.sh BASE [RUNS [LIMIT]]}
runs=${2:-5}
limit=${3:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
work=${QUENLITH_COMPARE_DIR:-$root/build-compare}
mkdir -p "$work"
command -v /usr/bin/time >/dev/null || {
  echo "GNU time (/usr/bin/time, Debian's time) is needed"
  exit 1
}

build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQUENLITH_BUILD_TESTS=OFF \
    -DQUENLITH_BUILD_BENCH=OFF >/dev/null
  cmake --build "$2" -j"$(nproc)" --target quenlith >/dev/null
}

rm -rf "$work/base-src"
git -C "$root" worktree prune
git -C "$root" worktree add -f --detach "$work/base-src" "$base" >/dev/null 2>&1
build "$work/base-src" "$work/base-build"
git -C "$root" worktree remove --force "$work/base-src"
build "$root" "$work/new-build"
old=$work/base-build/quenlith
new=$work/new-build/quenlith

# The boards: the benchmark's uniform board, and the same with its digits
# declared.
cmake -S "$root" -B "$work/board-build" -DCMAKE_BUILD_TYPE=Release \
  -DQUENLITH_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/board-build" -j"$(nproc)" --target quenlith_make_board \
  >/dev/null
make_board=$work/board-build/bench/quenlith_make_board
[ -f "$work/u1m.drl" ] || "$make_board" uniform 1000000 >"$work/u1m.drl"
[ -f "$work/u10k.drl" ] || "$make_board" uniform 10000 >"$work/u10k.drl"
sed 's/^METRIC,TZ$/METRIC,TZ,000.000/' "$work/u1m.drl" >"$work/u1m-declared.drl"

# Runs "$@" once; prints "seconds kilobytes": the wall time to the
# microsecond (GNU time's own is to the hundredth), the peak from GNU time.
measure() {
  local start end peak
  start=$EPOCHREALTIME
  peak=$(timeout "$limit" /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1) || true
  end=$EPOCHREALTIME
  [[ $peak =~ ^[0-9]+$ ]] || peak=0  # stopped at the limit
  awk -v s="$start" -v e="$end" -v m="$peak" 'BEGIN { printf "%.6f %d\n", e - s, m }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One row: a name, the board, the options.
row() {
  local name=$1 board=$2
  shift 2
  local ratios=() olds=() news=() old_peak=0 new_peak=0 i o n
  for ((i = 0; i < runs; i++)); do
    read -r o om <<<"$(measure "$old" "-i$board" "-o$work/old.nc" "$@")"
    read -r n nm <<<"$(measure "$new" "-i$board" "-o$work/new.nc" "$@")"
    olds+=("$o")
    news+=("$n")
    ratios+=("$(awk -v a="$n" -v b="$o" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 1) }')")
    ((om > old_peak)) && old_peak=$om
    ((nm > new_peak)) && new_peak=$nm
  done
  printf '| %-28s | %8.4f | %8.4f | %6.3f | %8d | %8d |\n' "$name" \
    "$(printf '%s\n' "${olds[@]}" | median)" \
    "$(printf '%s\n' "${news[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" \
    $((old_peak / 1024)) $((new_peak / 1024))
}

echo "BASE $(git -C "$root" rev-parse --short "$base") against the working tree, $runs paired runs each"
echo
echo "| case | old s | new s | new/old | old MiB | new MiB |"
echo "|---|---|---|---|---|---|"
row "1M -snone" "$work/u1m.drl" -snone
row "1M -s2d" "$work/u1m.drl" -s2d
row "1M --units, declared" "$work/u1m-declared.drl" --units=mm
row "1M --units, undeclared" "$work/u1m.drl" --units=mm
row "10k --refine" "$work/u10k.drl" --refine
row "1M --refine" "$work/u1m.drl" --refine
row "1M --preview" "$work/u1m.drl" "--preview=$work/out.svg"
row "1M --report=json" "$work/u1m.drl" --report=json

# The yardstick: -snone writes what it reads, flushed to disk before it
# takes its name; a copy that also reaches the disk does no less. Against
# a durable copy of the program it writes (the same bytes to disk) and of
# the drill file it reads.
yardstick() {  # name, file to copy
  local copies=() snones=() ratios=() c s i
  for ((i = 0; i < runs; i++)); do
    read -r c _ <<<"$(measure dd "if=$2" "of=$work/copy" bs=1M conv=fsync status=none)"
    read -r s _ <<<"$(measure "$new" "-i$work/u1m.drl" "-o$work/new.nc" -snone)"
    copies+=("$c")
    snones+=("$s")
    ratios+=("$(awk -v a="$s" -v b="$c" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 1) }')")
  done
  printf 'new 1M -snone %.4f s against a durable copy of %s (dd conv=fsync) %.4f s: %.2fx\n' \
    "$(printf '%s\n' "${snones[@]}" | median)" "$1" \
    "$(printf '%s\n' "${copies[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
}
echo
"$new" "-i$work/u1m.drl" "-o$work/program.nc" -snone >/dev/null
yardstick "the program it writes" "$work/program.nc"
yardstick "the drill file" "$work/u1m.drl"
