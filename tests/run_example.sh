#!/usr/bin/env bash
# tools/run-example, through which tools/example and the README's test run the
# tool: the folder is taken from the caller's working directory and named as
# given, the report on a dictionary that is not CP932 is shown to its reason,
# the folder holds nothing afterwards but what venoskal wrote, and the status
# says whether the dictionary was accepted (0), refused (1), or the script
# was used wrongly (2); on a terminal, whatever the locale, a dictionary
# line's control bytes are shown as pictures in UTF-8, never sent to the
# terminal. tools/example's own usage errors end with 2 as well, and a
# failed install or build with 3.
# Usage: tests/run_example.sh VENOSKAL_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/support/need_terminal.sh"
tool=$(realpath "$1")
script=$(realpath "$2")/tools/run-example
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
case_number=0

# run_case FOLDER DICTIONARY STATUS FILES LAST_LINES
#   FOLDER: what the script is given, from a working directory of its own.
#   DICTIONARY: CP932:TEXT or UTF-8:TEXT writes TEXT (UTF-8, with printf
#   escapes) to FOLDER/kolvane.dic in that encoding; "empty" makes FOLDER
#   without a dictionary; "absent" makes no FOLDER.
#   STATUS: the script's exit status. FILES: what FOLDER holds afterwards
#   ("absent": it still does not exist). LAST_LINES: how its output ends.
run_case() {
  local folder=$1 dictionary=$2 want_status=$3 want_files=$4 want_last=$5
  case_number=$((case_number + 1))
  local caller=$work/$case_number/caller
  mkdir -p "$caller"
  case $dictionary in
    absent) ;;
    empty) mkdir -p "$caller/$folder" ;;
    *) mkdir -p "$caller/$folder"
       printf '%b' "${dictionary#*:}" | iconv -f UTF-8 -t "${dictionary%%:*}" > "$caller/$folder/kolvane.dic" ;;
  esac
  local status=0
  (cd "$caller" && "$script" "$tool" "$folder") > "$work/out" 2> "$work/err" || status=$?
  local files=absent
  if [ -e "$caller/$folder" ]; then
    files=$(cd "$caller/$folder" && ls -A | tr '\n' ' ')
  fi
  printf '%b' "$want_last" > "$work/want"
  # An empty LAST_LINES asks for no output at all.
  local lines
  lines=$(wc -l < "$work/want")
  [ "$lines" -gt 0 ] || lines=+1
  if [ "$status" != "$want_status" ] || [ "$files" != "$want_files" ] ||
     ! diff -u "$work/want" <(tail -n "$lines" "$work/out"); then
    echo "FAILED: folder '$folder', dictionary '$dictionary'" >&2
    echo "  status $status (want $want_status), folder holds '$files' (want '$want_files')" >&2
    echo "  output:" >&2; sed 's/^/    /' "$work/out" "$work/err" >&2
    failed=1
  fi
}

done_line='VENOSKAT: インデックスファイル [kolvane.idx] が正常に作成されました。'
cannot_open='*****辞書ファイル[kolvane.dic] が開けません。*****************'
# folder names, as given
run_case mine 'CP932::あ;/朝/\r\n' 0 'kolvane.dic kolvane.idx ' "$done_line\n(exit status 71: the index is mine/kolvane.idx)\n"
run_case mine/ 'CP932::あ;/朝/\r\n' 0 'kolvane.dic kolvane.idx ' "$done_line\n(exit status 71: the index is mine/kolvane.idx)\n"
run_case ../up 'CP932::あ;/朝/\r\n' 0 'kolvane.dic kolvane.idx ' "$done_line\n(exit status 71: the index is ../up/kolvane.idx)\n"
run_case 'my dictionaries' 'CP932::あ;/朝/\r\n' 0 'kolvane.dic kolvane.idx ' "$done_line\n(exit status 71: the index is my dictionaries/kolvane.idx)\n"
# runs that fail
run_case mine 'CP932::あ;/朝/' 1 'kolvane.dic ' "*****エントリーの行末で改行されていません。*******\n(exit status 0: no index was written)\n"
run_case mine empty 1 '' "$cannot_open\n(exit status 0: no index was written)\n"
# a dictionary saved as UTF-8: its first kana reads as 縺 in CP932
run_case mine 'UTF-8::か;/川/\r\n' 1 'kolvane.dic ' "*****不正な文字[縺]で始まるエントリーがあります。***\n(exit status 0: no index was written)\n"
# no such folder: the script says so and makes none
run_case mine absent 2 absent ''
grep -q 'There is no folder mine ' "$work/err" || { echo "FAILED: no message for a missing folder" >&2; failed=1; }

# On a terminal (given by script), a line that would retitle the terminal
# (ESC ] 2 ; ... BEL) is shown with pictures for ESC and BEL, in UTF-8 even
# where the locale is C.
case_number=$((case_number + 1))
mkdir -p "$work/$case_number/mine"
printf ':\x82\xa0;/x\x1b]2;taken\x07//\r\n' > "$work/$case_number/mine/kolvane.dic"
status=0
(cd "$work/$case_number" && LC_ALL=C script -qec "$script $tool mine" /dev/null) < /dev/null > "$work/out" ||
  status=$?
if ! grep -q '^\[Line:0\]:あ;/x␛\]2;taken␇//' "$work/out" || grep -q $'\x1b\]2' "$work/out" ||
   ! grep -q '^(exit status 0: no index was written)' "$work/out" || [ "$status" != 1 ]; then
  echo "FAILED: on a terminal, a line's control bytes are not shown as pictures (status $status):" >&2
  sed 's/^/    /' "$work/out" | cat -v >&2
  failed=1
fi

# tools/example refuses a missing folder and extra arguments before it builds.
example=$(dirname "$script")/example
for args in "no-such-folder" "a b"; do
  status=0
  (cd "$work" && "$example" $args) > /dev/null 2>&1 || status=$?
  if [ "$status" != 2 ]; then
    echo "FAILED: tools/example $args ended with $status, not 2" >&2
    failed=1
  fi
done

# tools/example ends with 3, running nothing, when the packages cannot be
# installed or the build fails: here a copy of it in a repository whose
# tools/ensure-packages fails, and in one that has nothing to build.
for broken in packages build; do
  top=$work/broken-$broken
  mkdir -p "$top/tools" "$top/examples/dictionary"
  cp "$example" "$top/tools/example"
  if [ "$broken" = packages ]; then
    printf '#!/bin/sh\nexit 1\n' > "$top/tools/ensure-packages"
  else
    printf '#!/bin/sh\nexit 0\n' > "$top/tools/ensure-packages"
  fi
  chmod +x "$top/tools/ensure-packages"
  status=0
  (cd "$top" && tools/example) > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 3 ] || [ -s "$work/out" ] || ! grep -q 'venoskal was not run' "$work/err"; then
    echo "FAILED: tools/example with a failed $broken step ended with $status, not 3, or ran something:" >&2
    sed 's/^/    /' "$work/out" "$work/err" >&2
    failed=1
  fi
done
exit $failed
