#!/usr/bin/env bash
# Started with no standard handles at all, venoskal.exe must still write the
# index to kolvane.idx, not to a file that took the place of standard output,
# and end with 255, since the confirmation could not be written.
# Usage: tests/windows_no_handles.sh WINE VENOSKAL_EXE NO_STANDARD_HANDLES_EXE LINUX_VENOSKAL DICTIONARY
#   (tools/windows runs it, with a Wine prefix ready; NO_STANDARD_HANDLES_EXE
#   is tests/support/no_standard_handles.cpp built for Windows)
set -euo pipefail
wine=$1
exe=$(realpath "$2")
launcher=$(realpath "$3")
linux=$(realpath "$4")
dictionary=$(realpath "$5")
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT

mkdir "$check/native" "$check/windows"
cp "$dictionary" "$check/native/kolvane.dic"
cp "$dictionary" "$check/windows/kolvane.dic"
native=0
(cd "$check/native" && "$linux" -m >/dev/null) || native=$?
[ "$native" -eq 71 ] || { echo "the Linux build did not index $dictionary (status $native)" >&2; exit 1; }
status=$(cd "$check/windows" && "$wine" "$launcher" "Z:${exe//\//\\} -m" | tr -d '\r')
echo "Without standard handles: exit code $status"
[ "$status" = 255 ] || { echo "venoskal.exe without standard handles should end with 255" >&2; exit 1; }
cmp "$check/native/kolvane.idx" "$check/windows/kolvane.idx" ||
  { echo "venoskal.exe without standard handles wrote another index" >&2; exit 1; }
[ "$(ls "$check/windows")" = $'kolvane.dic\nkolvane.idx' ] ||
  { echo "venoskal.exe without standard handles left other files:" $(ls "$check/windows") >&2; exit 1; }
