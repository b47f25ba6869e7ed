#!/usr/bin/env bash
# The layer check must fail on an upward include, and on a public header
# that includes an internal one, and name its file and line.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/route" "$tree/app" "$tree/base" "$tree/include/quenlith"
printf '#include "app/convert_settings.h"\n' >"$tree/app/ok.cc"
printf '// a route header\n#include <cmath>\n#include "app/convert_settings.h"\n' \
  >"$tree/route/distance.h"
printf '#include "board/drill_point.h"\n' >"$tree/base/text.h"
printf '#include "quenlith/files.h"\n' >"$tree/base/byte_stream.h"
printf '#include <string>\n#include "quenlith/files.h"\n#include "convert/options.h"\n' \
  >"$tree/include/quenlith/quenlith.h"
if output=$("$check" "$tree"); then
  echo "the check passed a tree with upward includes"
  exit 1
fi
expected='include/quenlith/quenlith.h:3: a public header includes more than quenlith/: #include "convert/options.h"
base/text.h:1: base/ may not include board/: #include "board/drill_point.h"
route/distance.h:3: route/ may not include app/: #include "app/convert_settings.h"'
if [ "$output" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$output"
  exit 1
fi
