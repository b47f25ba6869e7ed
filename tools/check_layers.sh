#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own.
# The public headers (include/quenlith/) stand apart: every layer may
# include them, and they include nothing but the standard library and
# each other, so that a caller of the installed library needs nothing
# else.
# Layers, lowest first; each may include its own folder, quenlith/ and
# those listed:
#   base    -> (standard library only)
#   board   -> base
#   drill   -> board base
#   route   -> board base
#   gcode   -> board base
#   preview -> board route base
#   report  -> preview drill gcode board route base
#   convert -> report preview drill gcode board route base
#   app     -> convert and everything under it
#   web     -> convert and everything under it (never app: the page has
#              no files, console or signals)
#   research -> route board base (the benchmarks' and tests' yardsticks:
#              no layer of the program includes it)
# tests/, bench/ and fuzz/ sit above everything and are not checked.
# Usage: check_layers.sh [ROOT]; prints "file:line: ..." per crossing.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

allowed() {
  case $1 in
  base) echo "base" ;;
  board) echo "board base" ;;
  drill | route | gcode) echo "$1 board base" ;;
  preview) echo "preview board route base" ;;
  report) echo "report preview drill gcode board route base" ;;
  convert) echo "convert report preview drill gcode board route base" ;;
  app) echo "app convert report base board drill route gcode preview" ;;
  web) echo "web convert report base board drill route gcode preview" ;;
  research) echo "research route board base" ;;
  esac
}

status=0
while IFS=: read -r file line text; do
  if ! grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"quenlith/[a-z_]+\.h"' <<<"$text"; then
    echo "${file#"$root"/}:$line: a public header includes more than quenlith/: $text"
    status=1
  fi
done < <(grep -rnH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  "$root/include" 2>/dev/null || true)
for layer in base board drill route gcode preview report convert app web research; do
  [ -d "$root/$layer" ] || continue
  ok=" $(allowed "$layer") quenlith "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    if [[ $target == "$text" ]]; then
      echo "${file#"$root"/}:$line: include without a folder: $text"
      status=1
    elif [[ $ok != *" $target "* ]]; then
      echo "${file#"$root"/}:$line: $layer/ may not include $target/: $text"
      status=1
    fi
  done < <(grep -rnH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    --include='*.h' --include='*.cc' "$root/$layer" || true)
done
exit $status
