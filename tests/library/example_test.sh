#!/usr/bin/env bash
# The library as a programmer of elsewhere meets it: installed from this
# build into an empty prefix, examples/library found with
# find_package(Quenlith) there and nowhere else, built, and run. Its
# program must be the command line's, byte for byte.
# Usage: example_test.sh BUILD_DIR SOURCE_DIR PROGRAM
set -euo pipefail
build=$1 source=$2 program=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# Only the public headers are installed.
headers=$(cd "$scratch/prefix/include" && find . -type f | sort | tr '\n' ' ')
if [ "$headers" != "./quenlith/files.h ./quenlith/quenlith.h ./quenlith/quenlith_c.h " ]; then
  echo "installed headers: $headers"
  exit 1
fi
cmake -S "$source/examples/library" -B "$scratch/example" \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/example" >/dev/null
board=$source/examples/board.drl
"$scratch/example/drill_board" "$board" >"$scratch/library.nc" 2>"$scratch/err"
(cd "$scratch" && "$program" "-i$board" -ocommand-line.nc --machine=grbl \
  --units=mm -z-1.8 -Z3 --feed=120 --spindle=10000 --origin=lower-left \
  >/dev/null 2>&1)
cmp "$scratch/library.nc" "$scratch/command-line.nc"
# An error comes back with its kind.
if "$scratch/example/drill_board" /dev/null >/dev/null 2>"$scratch/err"; then
  echo "an empty file converted"
  exit 1
fi
grep -q '^input-content: ' "$scratch/err" || { cat "$scratch/err"; exit 1; }
