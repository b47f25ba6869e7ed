#!/usr/bin/env bash
# The program carries no research code: the route's lower bound, the
# earlier versions' search and the reference order are for the benchmarks
# and the tests.
set -euo pipefail
program=$1
for symbol in HeldKarpBound RefineRouteClassic OrderHolesReference; do
  if nm -C "$program" | grep -q "$symbol"; then
    echo "$program links the research library ($symbol)"
    exit 1
  fi
done
