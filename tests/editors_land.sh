#!/usr/bin/env bash
# Vim and Emacs, set up exactly as README.md and venoskal-make(1) say, go to
# the character of each fault that venoskal-make reports, in a draft where
# wide (漢), ambiguous (○ ※ Α Ж), tab and beyond-BMP (𠀋) characters stand
# before the faults; and for a draft whose path holds ":1:" they find no
# entry but the reports (the summary line is none).
#   vim    the README's makeprg and Vim's default errorformat: after :cc N
#          for each valid entry of the quickfix list, the cursor's byte
#          column and the character under it; once with the draft
#          kolvane.txt, once with a:1:b.txt;
#   emacs  the manual's M-x compile command and its setting of
#          compilation-error-screen-columns: after each next-error, the
#          character column of point and the character under it, in the
#          default and in the Japanese language environment; then, for
#          a:1:b.txt, the line of each message that compilation mode finds.
# The places expected are where the "@" marks stand in the draft below, not
# what venoskal-make says.
# Usage: tests/editors_land.sh vim|emacs VENOSKAL_MAKE_BINARY SOURCE_DIR
set -euo pipefail
editor=$1
make_tool=$(realpath "$2")
source_dir=$(realpath "$3")
here=$source_dir/tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$editor: $*" >&2
  exit 1
}

case $editor in
  vim | emacs) ;;
  *) fail "usage: tests/editors_land.sh vim|emacs VENOSKAL_MAKE_BINARY SOURCE_DIR" ;;
esac
command -v "$editor" >/dev/null ||
  fail "$editor is not installed; tools/test installs it as root (tools/ensure-packages vim-nox emacs-nox)"
"$editor" --version | head -n 1

# A user's UTF-8 locale, a home of its own, and venoskal-make on the PATH
# under its name, as the set-ups call it.
export LC_ALL=C.UTF-8
export HOME=$work/home
mkdir -p "$HOME" "$work/bin" "$work/draft"
ln -s "$make_tool" "$work/bin/venoskal-make"
export PATH=$work/bin:$PATH

# The draft: "@" stands before each character where venoskal-make must
# report a fault, and is taken out of the draft itself.
template=(
  ':かんじ;/漢○※ΑЖ/感じ/@ '      # a space after the last "/"
  $':かわ;/○※@\t川@//革/'        # a tab; an empty item
  ':そら;/@𠀋ΑЖ/空@;/'            # a character CP932 lacks; a second ";"
  '@：ほし;/星/'                  # a full-width colon, not ":"
  $':あめ;/漢※@\t○/雨@:/'        # a tab; a second ":"
  $':はな;/@𠀋○@\t花/華/@\u3000'  # a character CP932 lacks; a tab; a full-width space
)

# expected PATH UNIT: for each "@", "PATH LINE COLUMN U+XXXX", its column
# counted in UNIT (bytes, or characters) from 1, and the character after it.
expected() {
  local line_number=0 text before rest column
  for text in "${template[@]}"; do
    line_number=$((line_number + 1))
    before='' rest=$text
    while [[ $rest == *@* ]]; do
      before+=${rest%%@*}
      rest=${rest#*@}
      if [ "$2" = bytes ]; then
        column=$(($(printf '%s' "$before" | wc -c) + 1))
      else
        column=$((${#before} + 1))
      fi
      printf '%s %d %d U+%04X\n' "$1" "$line_number" "$column" "'${rest:0:1}"
    done
  done
}
for text in "${template[@]}"; do
  printf '%s\n' "${text//@/}"
done > "$work/draft/kolvane.txt"
cp "$work/draft/kolvane.txt" "$work/draft/a:1:b.txt"
faults=$(expected x bytes | wc -l)

# compare WHAT EXPECTED_FILE RESULT_FILE
compare() {
  [ -f "$3" ] || fail "$1: the editor wrote no result"
  diff -u --label "the faults' places" --label "where $editor went" "$2" "$3" >&2 ||
    fail "$1: the editor did not go to each fault's character (above)"
  echo "$1: $(wc -l < "$3") entries, each on its fault's character"
}

if [ "$editor" = vim ]; then
  setup=$(grep -o ':set makeprg=[^`]*' "$source_dir/README.md") ||
    fail "README.md gives no Vim set-up (:set makeprg=...)"
  [ "$(wc -l <<< "$setup")" = 1 ] || fail "README.md gives more than one Vim set-up: $setup"
  # run_vim NAME MAKE: the README's set-up, then MAKE, in the draft's folder.
  run_vim() {
    (cd "$work/draft" && EDITORS_SETUP=$setup EDITORS_MAKE=$2 EDITORS_RESULT=$work/$1.landed \
      timeout 60 vim -N -u NONE -i NONE -n -Es -S "$here/editors_land.vim" < /dev/null > "$work/$1.screen") ||
      fail "$1: vim ended with status $?"
  }
  run_vim kolvane :make
  expected kolvane.txt bytes > "$work/kolvane.expected"
  compare "Vim, $setup, :make" "$work/kolvane.expected" "$work/kolvane.landed"
  # Only the reports are valid entries, the summary line is not one.
  run_vim path ':make a:1:b.txt'
  expected a:1:b.txt bytes > "$work/path.expected"
  compare "Vim, :make a:1:b.txt" "$work/path.expected" "$work/path.landed"
  exit 0
fi

manual=$source_dir/venoskal-make.1
emacs_item=$(sed -n '/^\.It Emacs$/,/^\.It /p' "$manual")
setup=$(grep -x '(setq compilation-error-screen-columns nil)' <<< "$emacs_item") ||
  fail "venoskal-make(1) sets compilation-error-screen-columns to nil no more"
command=$(sed -n 's/^\.Ql \(venoskal-make .*\) [,;.]$/\1/p' <<< "$emacs_item" | head -n 1)
[ -n "$command" ] || fail "venoskal-make(1) gives Emacs no venoskal-make command"
# run_emacs NAME MODE LANGUAGE ARGUMENTS: the manual's set-up in LANGUAGE
# (empty: the default), then its command with ARGUMENTS.
run_emacs() {
  (cd "$work/draft" && EDITORS_SETUP=$setup EDITORS_LANGUAGE=$3 EDITORS_COMMAND="$command$4" EDITORS_MODE=$2 \
    EDITORS_RESULT=$work/$1.landed timeout 60 emacs -Q --batch -l "$here/editors_land.el" \
    < /dev/null > "$work/$1.screen" 2>&1) || {
    local status=$?
    cat "$work/$1.screen" >&2
    fail "$1: emacs ended with status $status"
  }
}
expected kolvane.txt characters > "$work/kolvane.expected"
run_emacs default land '' ''
compare "Emacs, M-x compile $command" "$work/kolvane.expected" "$work/default.landed"
run_emacs japanese land Japanese ''
compare "Emacs in Japanese, M-x compile $command" "$work/kolvane.expected" "$work/japanese.landed"
# Compilation mode finds a message in each report and in nothing else. It
# takes the file to be "a", the part before ":1:", as the manual says.
run_emacs path count '' ' a:1:b.txt'
[ -f "$work/path.landed" ] || fail "a:1:b.txt: emacs wrote no result"
found=$(wc -l < "$work/path.landed")
others=$(grep -cv '^a:1:b\.txt:' "$work/path.landed" || true)
[ "$found" = "$faults" ] && [ "$others" = 0 ] || {
  cat "$work/path.landed" >&2
  fail "a:1:b.txt: compilation mode found $found messages ($others on lines that are no report), not $faults"
}
echo "Emacs, M-x compile $command a:1:b.txt: $found messages, each a report"
