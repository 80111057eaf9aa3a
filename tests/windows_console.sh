#!/usr/bin/env bash
# On a terminal, Wine gives venoskal.exe a console, and the text that it
# writes there with WriteConsoleW reaches the terminal in the terminal's
# encoding. A sound run with -m and a report whose line holds control bytes
# must show on a UTF-8 terminal what the Linux build shows there, with the
# same status. Wine draws the console itself (cursor escapes, tabs as spaces,
# its own CR LF), so both sides are compared as shown, without escapes and
# CRs, with each run of blanks as one space. Wine draws a newline the same
# with or without its CR, so what the exe wrote to the console, as Wine's
# trace of WriteConsoleW gives it, must besides be exactly the text that the
# Linux build writes to the terminal, with each newline of the tool's own
# text as CR LF, as a Windows text stream would write it (the CR LF that
# ends a dictionary line stays as it is).
# Usage: tests/windows_console.sh WINE VENOSKAL_EXE LINUX_VENOSKAL DICTIONARY
#   (tools/windows runs it, with a Wine prefix ready)
set -euo pipefail
wine=$1
exe=$(realpath "$2")
linux=$(realpath "$3")
dictionary=$(realpath "$4")
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT

source "$(dirname "$0")/windows_terminal.sh"
# check_terminal WHAT ARGUMENTS LINE: runs both builds with ARGUMENTS on the
# kolvane.dic of the check; LINE, a pattern, must be among what the Linux
# build shows.
check_terminal() {
  rm -rf "$check/linux" "$check/console"
  mkdir "$check/linux" "$check/console"
  cp "$check/kolvane.dic" "$check/linux/"
  cp "$check/kolvane.dic" "$check/console/"
  # The Linux build's terminal passes its bytes as they are (no LF becomes
  # CR LF on the way), so that they are exactly what it wrote.
  on_terminal "$check/linux" "stty -onlcr; exec $linux $2" > "$check/expected"
  on_terminal "$check/console" "WINEDEBUG=-all,trace+console $wine $exe $2 2>$check/trace" > "$check/actual"
  grep -q "$3" "$check/expected" || { echo "the Linux build does not show $3 on a terminal" >&2; exit 1; }
  if ! diff -u "$check/expected" "$check/actual" >&2; then
    echo "venoskal.exe on a console shows $1 otherwise than the Linux build on a terminal" >&2
    exit 1
  fi
  perl -0777 -pe 's/(?<!\r)\n/\r\n/g' "$check/linux.bytes" > "$check/expected.text"
  console_text "$check/trace" > "$check/console.text"
  [ -s "$check/console.text" ] || { echo "Wine's trace shows no WriteConsoleW of venoskal.exe" >&2; exit 1; }
  if ! diff -u <(sed 's/\r/<CR>/g' "$check/expected.text") <(sed 's/\r/<CR>/g' "$check/console.text") >&2; then
    echo "venoskal.exe writes $1 to a console otherwise than the Linux build to a terminal (with CR LF)" >&2
    exit 1
  fi
  echo "On a console, $1: as the Linux build shows it on a UTF-8 terminal, and the same text with CR LF"
}
cp "$dictionary" "$check/kolvane.dic"
check_terminal "a sound run with -m" -m '^status 71$'
printf ':\x82\xa0;/x\x1b[31m\ty\rz/\r\n' > "$check/kolvane.dic"
check_terminal "a report on a line with control bytes" "" '^\[Line:0\]:あ;/x␛\[31m␉y␍z/$'
