#!/usr/bin/env bash
# Neovim and Emacs with eglot, set up for venoskal-make's language server as
# venoskal-make(1) gives it (the blocks marked "editors-test: neovim" and
# "editors-test: emacs" in its EDITORS), each on two drafts whose faults
# stand after wide, ambiguous and beyond-BMP characters:
#   the diagnostics that the editor holds of the draft as opened are what
#   venoskal-make --check reports of it, in the editor's unit (Neovim's
#   columns are bytes, Emacs's characters; both speak UTF-16 to the server),
#   and are where the marks in the draft below stand;
#   the quick fix of one line, asked through the editor's own code-action
#   call, makes that line what the mended draft below has, and is the only
#   one offered there;
#   source.fixAll, asked the same way, then the draft saved, gives the
#   mended draft below byte for byte, of which the editor then holds what
#   --check reports; venoskal-make on it writes kolvane.dic and kolvane.idx
#   (the first draft), or reports exactly the faults that have no fix, where
#   the mended draft marks them (the second), and writes nothing.
# With WINE and an exe, the server is venoskal-make.exe under Wine, on
# pipes; the checks are the Linux build's.
# Usage: tests/editors_lsp.sh neovim|emacs VENOSKAL_MAKE SOURCE_DIR [WINE VENOSKAL_MAKE_EXE]
set -euo pipefail
editor=$1
make_tool=$(realpath "$2")
source_dir=$(realpath "$3")
wine=${4:-}
make_exe=${5:-}
here=$source_dir/tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$editor: $*" >&2
  exit 1
}

case $editor in
  neovim) program=nvim package=neovim unit=byte ;;
  emacs) program=emacs package=elpa-eglot unit=char ;;
  *) fail "usage: tests/editors_lsp.sh neovim|emacs VENOSKAL_MAKE SOURCE_DIR [WINE VENOSKAL_MAKE_EXE]" ;;
esac
command -v "$program" >/dev/null ||
  fail "$program is not installed; tools/test installs it as root (tools/ensure-packages $package)"
"$program" --version | head -n 1
if [ "$editor" = emacs ]; then
  . "$here/support/need_terminal.sh"
  # eglot comes in a package of its own for Emacs 28.
  HOME=$work emacs -q --batch --eval "(require 'eglot)" >/dev/null 2>&1 ||
    fail "eglot is not installed; tools/test installs it as root (tools/ensure-packages elpa-eglot)"
fi

# A user's UTF-8 locale, a home of its own, and the server on the PATH
# under its name, as the set-ups call it.
export LC_ALL=C.UTF-8 HOME=$work/home TERM=xterm
mkdir -p "$HOME" "$work/bin"
if [ -n "$wine" ]; then
  printf '#!/bin/sh\nexec %q %q "$@"\n' "$wine" "$(realpath "$make_exe")" > "$work/bin/venoskal-make"
  chmod +x "$work/bin/venoskal-make"
  echo "the server: $wine ${make_exe##*/} --lsp"
else
  ln -s "$make_tool" "$work/bin/venoskal-make"
fi
export PATH=$work/bin:$PATH

# The manual's set-up for the editor: the literal block after the line
# '.\" editors-test: NAME', with mdoc's escapes undone.
setup=$work/setup.$([ "$editor" = neovim ] && echo lua || echo el)
sed -n "/^\\.\\\\\" editors-test: $editor\$/,/^\\.Ed\$/p" "$source_dir/venoskal-make.1" |
  sed -e '1,2d' -e '$d' -e 's/\\e/\\/g' -e 's/\\&//g' > "$setup"
[ -s "$setup" ] || fail "venoskal-make(1) has no block marked editors-test: $editor"

# Each draft: its lines with "@" before each character where a fault with a
# quick fix is reported and "#" before one without, the line whose quick
# fix is asked, and the draft as source.fixAll leaves it, "#" before each
# fault that stays. The marks are taken out of the drafts themselves.
mendable=(
  ':かんじ;/漢○※/感じ/ @　'     # blanks after the last "/"
  $':かわ;/○※@\t川@//革/'        # a tab in an item; an empty item
  '@：ほし;/星/'                   # a full-width colon
  $':あめ;/漢※@\t○/雨/'          # a tab in an item, the line fixed alone
  ':はな;/花/華/'
  ':ゆき;/雪@／'                   # a full-width closing slash
  '@:はな;/花/華/'                 # a repeated line
)
mendable_line=4
mendable_mended=(
  ':かんじ;/漢○※/感じ/'
  ':かわ;/○※ 川/革/'
  ':ほし;/星/'
  ':あめ;/漢※ ○/雨/'
  ':はな;/花/華/'
  ':ゆき;/雪/'
)
stays=(
  $':そら;/#𠀋/空@\t/'           # beyond the BMP, then a tab that ends an item
  ':つき#/月/'                    # no ";"
  '@：ほし;/星#𠀋#𠀋/'             # a full-width colon; beyond the BMP twice
)
stays_line=1
stays_mended=(
  ':そら;/#𠀋/空/'
  ':つき#/月/'
  ':ほし;/星#𠀋#𠀋/'
)

# places UNIT LINE...: for each mark, "LINE COLUMN", its column counted in
# UNIT (byte or char) from 1.
places() {
  local unit=$1 line_number=0 text before rest column
  shift
  for text; do
    line_number=$((line_number + 1))
    before='' rest=$text
    while [[ $rest =~ [@#] ]]; do
      before+=${rest%%[@#]*}
      rest=${rest#*[@#]}
      if [ "$unit" = byte ]; then
        column=$(($(printf '%s' "$before" | wc -c) + 1))
      else
        column=$((${#before} + 1))
      fi
      echo "$line_number $column"
    done
  done
}

# unmarked LINE...: the lines without their marks, each ended with LF.
unmarked() {
  local text
  for text; do
    text=${text//@/}
    printf '%s\n' "${text//#/}"
  done
}

# reported FILE: what venoskal-make --check reports of FILE in the editor's
# unit, as "LINE COLUMN KIND MESSAGE", in the order of their places.
reported() {
  (cd "$(dirname "$1")" && "$make_tool" --check --column-unit=$unit "$(basename "$1")" 2>&1 || true) |
    sed -n 's/^kolvane\.txt:\([0-9]*\):\([0-9]*\): \([a-z]*\): /\1 \2 \3 /p' | LC_ALL=C sort -n -k1,1 -k2,2 -s
}

# same WHAT EXPECTED ACTUAL: fails, showing the difference, unless the two
# files are the same.
same() {
  diff -u --label "$1: expected" --label "$1: $editor" "$2" "$3" >&2 || fail "$1 (above)"
}

# session NAME FIX_LINE: the editor's session on $work/NAME/kolvane.txt.
session() {
  local folder=$work/$1 status=0
  mkdir -p "$folder/out"
  if [ "$editor" = neovim ]; then
    (cd "$folder" && EDITORS_SETUP=$setup EDITORS_DRAFT=kolvane.txt EDITORS_OUT=$folder/out EDITORS_FIX_LINE=$2 \
      timeout 300 nvim --headless --clean -n -S "$here/editors_lsp.lua" < /dev/null > "$folder/screen" 2>&1) ||
      status=$?
  else
    # eglot starts its server from the command loop, which needs a terminal.
    (cd "$folder" && EDITORS_SETUP=$setup EDITORS_DRAFT=kolvane.txt EDITORS_OUT=$folder/out EDITORS_FIX_LINE=$2 \
      timeout 300 script -qec "emacs -q -nw -l $(printf %q "$here/editors_lsp.el")" /dev/null \
      < /dev/null > "$folder/screen" 2>&1) || status=$?
  fi
  [ ! -f "$folder/out/failed" ] || fail "$1: $(cat "$folder/out/failed")"
  # (A wait of the session's own fails sooner; an editor caught in a loop
  # of its own does not.)
  [ "$status" != 124 ] || fail "$1: the editor did not end within 300 s"
  [ "$status" = 0 ] || fail "$1: the editor ended with status $status"
}

# check NAME FIX_LINE TEMPLATE MENDED_TEMPLATE: the whole session on one
# draft, and what venoskal-make makes of what the editor saved.
check() {
  local name=$1 fix_line=$2 folder=$work/$1
  local -n template=$3 mended=$4
  mkdir -p "$folder"
  unmarked "${template[@]}" > "$folder/kolvane.txt"
  cp "$folder/kolvane.txt" "$folder/draft"
  # The draft plants what it says: the command reports at its marks.
  places $unit "${template[@]}" | LC_ALL=C sort -n -k1,1 -k2,2 > "$folder/marks"
  reported "$folder/kolvane.txt" | cut -d ' ' -f 1,2 > "$folder/reported-places"
  same "$name: the faults that --check reports are at the marks" "$folder/marks" "$folder/reported-places"
  reported "$folder/kolvane.txt" > "$folder/expected-opened"

  session "$name" "$fix_line"

  LC_ALL=C sort -n -k1,1 -k2,2 -s "$folder/out/opened" > "$folder/opened"
  same "$name: the diagnostics of the draft as opened" "$folder/expected-opened" "$folder/opened"
  echo "$name: $(wc -l < "$folder/opened") diagnostics, each where --check reports it, with its message"
  [ "$(wc -l < "$folder/out/actions")" = 1 ] ||
    fail "$name: not one quick fix for line $fix_line, but: $(cat "$folder/out/actions")"
  unmarked "${mended[@]}" | sed -n "${fix_line}p" > "$folder/expected-fixed"
  same "$name: line $fix_line after its quick fix ($(cat "$folder/out/actions"))" \
    "$folder/expected-fixed" "$folder/out/fixed"
  unmarked "${mended[@]}" > "$folder/expected-saved"
  same "$name: the draft after source.fixAll, saved" "$folder/expected-saved" "$folder/kolvane.txt"
  LC_ALL=C sort -n -k1,1 -k2,2 -s "$folder/out/saved" > "$folder/saved"
  reported "$folder/kolvane.txt" > "$folder/expected-saved-diagnostics"
  same "$name: the diagnostics of the saved draft" "$folder/expected-saved-diagnostics" "$folder/saved"
  echo "$name: the quick fix of line $fix_line and source.fixAll made the mended draft; $(wc -l < "$folder/saved") diagnostics left"

  # What venoskal-make makes of the saved draft.
  local status=0
  (cd "$folder" && "$make_tool" --column-unit=$unit kolvane.txt > "$folder/made" 2>&1) || status=$?
  places $unit "${mended[@]}" > "$folder/staying"
  if [ -s "$folder/staying" ]; then
    [ "$status" = 1 ] || fail "$name: venoskal-make ended with status $status, not 1, on the faults left"
    sed -n 's/^kolvane\.txt:\([0-9]*\):\([0-9]*\): .*/\1 \2/p' "$folder/made" > "$folder/made-places"
    same "$name: the faults that venoskal-make reports of the saved draft" "$folder/staying" "$folder/made-places"
    [ ! -e "$folder/kolvane.dic" ] && [ ! -e "$folder/kolvane.idx" ] || fail "$name: files written despite the faults"
    echo "$name: venoskal-make reports exactly the $(wc -l < "$folder/staying") faults that have no fix"
  else
    [ "$status" = 0 ] || { cat "$folder/made" >&2; fail "$name: venoskal-make ended with status $status, not 0"; }
    [ -s "$folder/kolvane.dic" ] && [ -s "$folder/kolvane.idx" ] || fail "$name: no kolvane.dic and kolvane.idx"
    echo "$name: venoskal-make accepts the saved draft and writes kolvane.dic and kolvane.idx"
  fi
}

check mendable "$mendable_line" mendable mendable_mended
check stays "$stays_line" stays stays_mended
