#!/usr/bin/env bash
# Runs the Windows build named by QUENLITH_TEST_WINDOWS_EXE under Wine with
# the arguments the end-to-end tests give it. Absolute Unix paths after -i
# and -o become paths on Wine's Z: drive, which maps the Unix root;
# relative names pass unchanged. WINEPREFIX, when set, is the prefix to use.
exe=${QUENLITH_TEST_WINDOWS_EXE:?QUENLITH_TEST_WINDOWS_EXE names no Quenlith.exe}
export WINEDEBUG=-all
args=()
for arg in "$@"; do
  case "$arg" in
    -i/*|-o/*) path=${arg:2}; args+=("${arg:0:2}Z:${path//\//\\}") ;;
    *) args+=("$arg") ;;
  esac
done
# The program always prints its banner first: a run that failed without
# printing anything, or with Wine's own "ShellExecuteEx failed" in place of
# the program's words, is Wine failing to start it under load, and is
# retried. Wine's own first-run messages on standard error are not the
# program's.
# Debian's wine script always takes the 32-bit loader where it is
# installed; on a kernel that runs no 32-bit programs (ia32 emulation off)
# that loader cannot start, and a 64-bit program goes to wine64 itself.
wine=wine
if [ -x /usr/lib/wine/wine64 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine64
  export WINELOADER=$wine
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3 4; do
  "$wine" "$exe" "${args[@]}" >"$out" 2>"$err"
  status=$?
  if [ $status -eq 0 ]; then
    break
  fi
  if [ -s "$out" ] && ! grep -q 'ShellExecuteEx failed' "$out" "$err"; then
    break
  fi
  sleep 2
done
cat "$out"
grep -v -e '^wine: ' -e '^0[0-9a-f]*:\(err\|fixme\|warn\):' "$err" >&2
exit $status
