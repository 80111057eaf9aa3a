#!/usr/bin/env bash
# On a terminal, Wine gives venoskal-make.exe a console, where it writes its
# reports with WriteConsoleW. A draft as Notepad saves it (a byte-order mark,
# CR LF) with faults, one of them a line with control characters, must show
# on a UTF-8 terminal what the Linux build shows there: each report, its
# line with the controls as pictures, the marker under the column; with the
# same status. (Wine's trace of the console, which tests/windows_console.sh
# reads, goes to standard error, where venoskal-make's reports go: here only
# what is shown is compared.)
# Usage: tests/windows_make_console.sh WINE VENOSKAL_MAKE_EXE LINUX_VENOSKAL_MAKE
#   (tools/windows runs it, with a Wine prefix ready)
set -euo pipefail
wine=$1
exe=$(realpath "$2")
linux=$(realpath "$3")
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
source "$(dirname "$0")/windows_terminal.sh"

mkdir "$check/linux" "$check/console"
printf '\xef\xbb\xbf:\xe3\x81\x82;/x/\r\n:\xe3\x81\x8b\xe3\x82\x8f;/\xe5\xb7\x9d/ \r\n:\xe3\x81\x84;/x\x1b[31m//\r\n' |
  tee "$check/linux/kolvane.txt" > "$check/console/kolvane.txt"
on_terminal "$check/linux" "stty -onlcr; exec $linux" > "$check/expected"
on_terminal "$check/console" "$wine $exe" > "$check/actual"
grep -q '^ 3 | :い;/x␛\[31m//$' "$check/expected" ||
  { cat "$check/expected" >&2; echo "the Linux build does not show the line with its controls" >&2; exit 1; }
grep -q '^status 1$' "$check/expected" || { echo "the Linux build did not end with 1" >&2; exit 1; }
if ! diff -u "$check/expected" "$check/actual" >&2; then
  echo "venoskal-make.exe on a console shows its reports otherwise than the Linux build on a terminal" >&2
  exit 1
fi
echo "On a console, venoskal-make's reports on a Notepad-style draft: as the Linux build shows them on a UTF-8 terminal"
