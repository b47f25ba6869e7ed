#!/usr/bin/env bash
# The layer check must fail on an upward include and name its file and line.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/route" "$tree/app" "$tree/base"
printf '#include "app/convert_settings.h"\n' >"$tree/app/ok.cc"
printf '// a route header\n#include <cmath>\n#include "app/convert_settings.h"\n' \
  >"$tree/route/distance.h"
printf '#include "board/drill_point.h"\n' >"$tree/base/text.h"
if output=$("$check" "$tree"); then
  echo "the check passed a tree with upward includes"
  exit 1
fi
expected='base/text.h:1: base/ may not include board/: #include "board/drill_point.h"
route/distance.h:3: route/ may not include app/: #include "app/convert_settings.h"'
if [ "$output" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$output"
  exit 1
fi
