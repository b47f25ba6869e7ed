#!/usr/bin/env bash
# Fuzzes every target for SECONDS each with clang's libFuzzer under
# AddressSanitizer and UBSan. Inputs that grow coverage are kept in
# fuzz/out/corpus/<target> (not committed); an input that fails is copied
# into fuzz/seeds/<target>, so CTest replays it from then on.
# Usage: fuzz/run.sh SECONDS [TARGET ...]
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET ...]}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(drill_reader excellon_reader options numbers ordering
  reference_reader refine library)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQUENLITH_FUZZ=ON \
  -DQUENLITH_SANITIZE=ON -DQUENLITH_BUILD_TESTS=OFF \
  -DQUENLITH_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# The targets run side by side, one process each.
fuzz_one() {
  local target=$1
  local corpus=$root/fuzz/out/corpus/$target
  local crashes=$root/fuzz/out/crashes/$target
  mkdir -p "$corpus" "$crashes"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
      -artifact_prefix="$crashes/" -print_final_stats=1 \
      "$corpus" "$root/fuzz/seeds/$target" 2>"$root/fuzz/out/$target.log"; then
    cp "$crashes"/* "$root/fuzz/seeds/$target/" 2>/dev/null || true
    return 1
  fi
}

mkdir -p "$root/fuzz/out"
pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== $target: no failing input in ${seconds}s"
  else
    status=1
    echo "== $target: FAILING INPUT, kept in fuzz/seeds/$target"
  fi
  grep -E 'DONE|^stat::number_of_executed_units' \
    "$root/fuzz/out/$target.log" | tail -2
done
exit $status
