#!/usr/bin/env bash
# venoskal-make.exe takes a draft whose name or folder is not ASCII, as the
# wide command line gives it: it writes both files beside it, the same bytes
# as the Linux build writes from the same draft, and venoskal.exe accepts
# them with the same index. A draft named as one of the files, in any case,
# is refused with status 2 and left as it was. Then, while another process
# holds the folder's lock, a run waits for it and ends with status 2,
# writing nothing.
# Usage: tests/windows_make_names.sh WINE MAKE_EXE VENOSKAL_EXE LINUX_MAKE HOLD_LOCK_EXE
#   (tools/windows runs it, with a Wine prefix ready; HOLD_LOCK_EXE is
#   tests/support/hold_folder_lock.cpp built for Windows)
set -euo pipefail
wine=$1
make_exe=$(realpath "$2")
venoskal_exe=$(realpath "$3")
linux_make=$(realpath "$4")
hold_lock=$(realpath "$5")
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

draft=$':か;/漢字/\n:あい;/愛/\n:ん;/\n'
# The draft's path as given to the exe (Windows separators).
number=0
for path in '下.txt' 'é.txt' 'sub\下書き.txt' '下書き\下.txt'; do
  number=$((number + 1))
  unix_path=${path//\\//}
  folder=$(dirname "$unix_path")
  case_dir=$check/windows/$number
  native=$check/native/$number
  mkdir -p "$case_dir/$folder" "$native"
  printf '%s' "$draft" >"$case_dir/$unix_path"
  printf '%s' "$draft" >"$native/kolvane.txt"
  (cd "$native" && "$linux_make" 2>/dev/null) || fail "the Linux build refused the draft"
  status=0
  (cd "$case_dir" && "$wine" "$make_exe" "$path" 2>"$check/errors") || status=$?
  echo "venoskal-make.exe $path: exit code $status"
  [ "$status" -eq 0 ] || fail "venoskal-make.exe $path ended with $status: $(cat "$check/errors")"
  for file in kolvane.dic kolvane.idx; do
    cmp "$native/$file" "$case_dir/$folder/$file" ||
      fail "venoskal-make.exe $path wrote another $file than the Linux build"
  done
  cp "$case_dir/$folder/kolvane.idx" "$check/made.idx"
  status=0
  (cd "$case_dir/$folder" && "$wine" "$venoskal_exe" >/dev/null) || status=$?
  [ "$status" -eq 71 ] || fail "venoskal.exe refused what venoskal-make.exe $path made (exit code $status)"
  cmp "$check/made.idx" "$case_dir/$folder/kolvane.idx" || fail "venoskal.exe indexed $path's dictionary otherwise"
done

# Windows names ignore case: KOLVANE.IDX is kolvane.idx.
mkdir "$check/named"
printf '%s' "$draft" >"$check/named/KOLVANE.IDX"
status=0
(cd "$check/named" && "$wine" "$make_exe" KOLVANE.IDX 2>"$check/errors") || status=$?
echo "venoskal-make.exe KOLVANE.IDX: exit code $status"
[ "$status" -eq 2 ] || fail "venoskal-make.exe KOLVANE.IDX ended with $status"
grep -q '下書きが kolvane.dic か kolvane.idx そのものです' "$check/errors" || fail "no refusal of KOLVANE.IDX: $(cat "$check/errors")"
[ "$(ls "$check/named")" = KOLVANE.IDX ] && [ "$(cat "$check/named/KOLVANE.IDX")" = "$(printf '%s' "$draft")" ] ||
  fail "venoskal-make.exe KOLVANE.IDX touched the folder: $(ls "$check/named")"

# Another process holds the folder's lock for 8 seconds; the run gives up
# after its wait, with both old files and nothing else.
mkdir "$check/locked"
printf '%s' "$draft" >"$check/locked/kolvane.txt"
printf 'old dictionary' >"$check/locked/kolvane.dic"
printf 'old index' >"$check/locked/kolvane.idx"
(cd "$check/locked" && "$wine" "$hold_lock" 8 >"$check/holding" 2>&1) &
holder=$!
for _ in $(seq 200); do
  [ -s "$check/holding" ] && break
  sleep 0.05
done
grep -q held "$check/holding" || fail "the lock holder did not take the lock: $(cat "$check/holding")"
status=0
(cd "$check/locked" && "$wine" "$make_exe" 2>"$check/errors") || status=$?
wait "$holder"
echo "venoskal-make.exe while another holds the folder: exit code $status"
[ "$status" -eq 2 ] || fail "venoskal-make.exe ended with $status while another held the folder"
grep -q 'ほかのプログラムがこのフォルダーをロックしたままです' "$check/errors" || fail "no word of the lock: $(cat "$check/errors")"
[ "$(cat "$check/locked/kolvane.dic")" = 'old dictionary' ] && [ "$(cat "$check/locked/kolvane.idx")" = 'old index' ] ||
  fail "the old files were replaced while another held the folder"
[ "$(ls "$check/locked")" = $'kolvane.dic\nkolvane.idx\nkolvane.txt' ] || fail "files left: $(ls "$check/locked")"
