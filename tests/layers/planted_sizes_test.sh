#!/usr/bin/env bash
# The size check must fail on a function over 80 lines and a file over
# 800, name them, and pass a function of 80 lines with braces in its texts
# and comments.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/route"
{
  echo 'int Short() {'
  for i in $(seq 1 78); do echo "  const char* s$i = \"}\";  // {"; done
  echo '}'
  echo
  echo 'int CRoute::Long(int a) const {'
  for i in $(seq 1 80); do echo "  a += $i;"; done
  echo '}'
} >"$tree/base/sizes.cc"
for i in $(seq 1 801); do echo "// line $i"; done >"$tree/route/long.h"
if output=$("$check" "$tree"); then
  echo "the check passed a long function and a long file"
  exit 1
fi
grep -q '^base/sizes.cc:82: CRoute::Long has 82 lines (at most 80)$' <<<"$output" ||
  { echo "$output"; exit 1; }
grep -q '^route/long.h: 801 lines (at most 800)$' <<<"$output" ||
  { echo "$output"; exit 1; }
if grep -q 'Short has' <<<"$output"; then
  echo "$output"
  exit 1
fi
