#!/usr/bin/env bash
# The runs README.md shows are what the tool prints, and the commands it
# gives for keeping a dictionary work as it says. Each code block that this
# checks follows a line "<!-- readme-test: NAME -->" in README.md:
#   example-whole        what tools/run-example, which tools/example ends in,
#                        prints for `venoskal -m` on examples/dictionary;
#   example-start, -end  its first and its last lines;
#   out-of-order-whole   the same for examples/out-of-order;
#   out-of-order-end     how that run ends;
#   keeping-make         run on a shuffled UTF-8 draft with LF line ends and
#                        a mistake: its output ends as keeping-report shows;
#   keeping-find         then shows the refused line, and the draft's line;
#                        keeping-make, run again once the draft is mended,
#                        ends with status 71.
# The manual's blocks of the same names must hold the same commands.
# Usage: tests/readme_runs.sh VENOSKAL_BINARY SOURCE_DIR
set -euo pipefail
tool=$(realpath "$1")
source_dir=$(realpath "$2")
readme=$source_dir/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "README: $*" >&2
  failed=1
}

# block NAME: the code block after the line "<!-- readme-test: NAME -->".
block() {
  awk -v name="$1" '
    $0 == "<!-- readme-test: " name " -->" { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$readme" > "$work/block.$1"
  [ -s "$work/block.$1" ] || { echo "README.md has no block $1" >&2; exit 1; }
  echo "$work/block.$1"
}

# What tools/example prints for an example, run by the same script and with
# the folder named as tools/example names it from the top of the repository
# (without the CR of the lines it echoes, which a README cannot show). It
# ends with 0 for a dictionary that is accepted and 1 for one that is not.
run_example() {
  mkdir -p "$work/examples/$1"
  cp "$source_dir/examples/$1/kolvane.dic" "$work/examples/$1/"
  local status=0
  (cd "$work" && "$source_dir/tools/run-example" "$tool" "examples/$1") > "$work/$1.raw" || status=$?
  tr -d '\r' < "$work/$1.raw" > "$work/$1.out"
  [ "$status" = "$2" ] || fail "tools/run-example ended with $status on examples/$1, not $2"
}
run_example dictionary 0
run_example out-of-order 1

# expect_whole NAME OUTPUT, expect_start NAME OUTPUT, expect_end NAME OUTPUT
expect_whole() {
  diff -u "$(block "$1")" "$2" || fail "block $1 is not what the tool prints"
}
expect_start() {
  local shown lines
  shown=$(block "$1")
  lines=$(wc -l < "$shown")
  diff -u "$shown" <(head -n "$lines" "$2") || fail "block $1 is not how the output begins"
}
expect_end() {
  local shown lines
  shown=$(block "$1")
  lines=$(wc -l < "$shown")
  diff -u "$shown" <(tail -n "$lines" "$2") || fail "block $1 is not how the output ends"
}
expect_whole example-whole "$work/dictionary.out"
expect_start example-start "$work/dictionary.out"
expect_end example-end "$work/dictionary.out"
expect_whole out-of-order-whole "$work/out-of-order.out"
expect_end out-of-order-end "$work/out-of-order.out"

# Keeping a dictionary: the example's entries as a draft in UTF-8 with LF
# line ends, shuffled (the same way each time), with the mistake that the
# README shows in its かわ entry. venoskal is found on the PATH.
keep=$work/keep
mkdir -p "$keep/bin"
ln -s "$tool" "$keep/bin/venoskal"
iconv -f CP932 -t UTF-8 "$source_dir/examples/dictionary/kolvane.dic" | tr -d '\r' > "$work/entries"
grep -q '^:かわ;/川/皮/革/$' "$work/entries" || { echo "examples/dictionary has no entry かわ" >&2; exit 1; }
shuf --random-source=<(yes) "$work/entries" | sed 's|^:かわ;/川/皮/革/$|:かわ;/川/皮//革/|' > "$keep/kolvane.txt"
cmp -s "$keep/kolvane.txt" "$work/entries" && { echo "the draft is not shuffled" >&2; exit 1; }
grep -q '//' "$keep/kolvane.txt" || { echo "the draft has no mistake" >&2; exit 1; }
# run_block NAME [FROM]: runs the block in the dictionary's folder with bash,
# and keeps its output, without CRs, as NAME.out; FROM: its encoding, to be
# read as UTF-8. (A terminal would show venoskal's Shift-JIS in UTF-8.)
run_block() {
  (cd "$keep" && PATH=$keep/bin:$PATH bash "$(block "$1")") 2>&1 | iconv -f "${2:-UTF-8}" -t UTF-8 |
    tr -d '\r' > "$work/$1.out"
}
run_block keeping-make CP932
expect_end keeping-report "$work/keeping-make.out"
run_block keeping-find
printf '%s\n' ':かわ;/川/皮//革/' "$(grep -n -F ':かわ;' "$keep/kolvane.txt")" > "$work/found"
diff -u "$work/found" "$work/keeping-find.out" || fail "block keeping-find does not show the refused line"
sed -i 's|//|/|' "$keep/kolvane.txt"
run_block keeping-make CP932
[ "$(tail -n 1 "$work/keeping-make.out")" = 71 ] ||
  fail "block keeping-make does not end with status 71 on the mended draft: $(tail -n 3 "$work/keeping-make.out")"
# The dictionary it made holds the draft's lines, each with CR LF, in row
# order: the example's own order, but for the lines within a row.
iconv -f CP932 -t UTF-8 "$keep/kolvane.dic" > "$work/made"
grep -c $'\r$' "$work/made" | grep -qx "$(wc -l < "$work/entries")" || fail "kolvane.dic made from the draft lacks CR LF"
diff <(tr -d '\r' < "$work/made" | sort) <(sort "$work/entries") > /dev/null ||
  fail "kolvane.dic made from the draft does not hold the draft's lines"
[ "$(stat -c %s "$keep/kolvane.idx")" = 420 ] || fail "the draft's dictionary was not indexed"
for kana in わ あ; do  # the rows with more than one line keep the draft's order
  diff <(grep "^:$kana" "$keep/kolvane.txt") <(tr -d '\r' < "$work/made" | grep "^:$kana") > /dev/null ||
    fail "the lines of row $kana are not in the draft's order in kolvane.dic"
done

# The manual gives the same commands, in blocks after ".\" readme-test: NAME".
for name in keeping-make keeping-find; do
  awk -v name="$name" '
    $0 == ".\\\" readme-test: " name { found = 1; next }
    found && $0 == ".Bd -literal -offset indent" { inside = 1; next }
    inside && $0 == ".Ed" { exit }
    inside { gsub(/\\e/, "\\"); print }
  ' "$source_dir/venoskal.1" > "$work/manual.$name"
  diff -u "$(block "$name")" "$work/manual.$name" || fail "the manual's block $name is not the README's"
done
exit $failed
