#!/usr/bin/env bash
# Fails when a test of LIST (one name a line: the tests CI ran when the
# list was written) runs in no stage of CI: the union of the tests each
# stage's ctest takes (BUILD with every label for the plain stage,
# BUILD-asan without the slow ones, BUILD with the label windows).
# Usage: tools/check_test_coverage.sh BUILD LIST
set -euo pipefail
build=${1:?usage: check_test_coverage.sh BUILD LIST}
list=${2:?usage: check_test_coverage.sh BUILD LIST}
names() {
  ctest --test-dir "$@" -N 2>/dev/null |
    sed -n 's/^ *Test *#[0-9]*: \([^ ]*\).*/\1/p'
}
union=$(mktemp)
trap 'rm -f "$union"' EXIT
{
  names "$build"
  names "$build" -L windows
  [ ! -d "$build-asan" ] || names "$build-asan" -LE slow
} | sort -u >"$union"
missing=$(sort -u "$list" | comm -23 - "$union")
if [ -n "$missing" ]; then
  echo "tests that no stage runs any more:"
  echo "$missing"
  exit 1
fi
echo "every one of $(sort -u "$list" | wc -l) listed tests runs in a stage"
