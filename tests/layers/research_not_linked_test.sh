#!/usr/bin/env bash
# The program carries no research code: the route's lower bound is for the
# benchmarks and the tests.
set -euo pipefail
program=$1
if nm -C "$program" | grep -q 'HeldKarpBound'; then
  echo "$program links the research library (HeldKarpBound)"
  exit 1
fi
