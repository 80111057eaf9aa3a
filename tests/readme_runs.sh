#!/usr/bin/env bash
# The runs README.md shows are what the tools print, and the commands it
# gives for keeping a dictionary work as it says. Each code block that this
# checks follows a line "<!-- readme-test: NAME -->" in README.md, or, for
# the whole runs, in examples/README.md; a block so marked that this does
# not check fails the test:
#   example-whole        (examples/README.md) what tools/run-example, which
#                        tools/example ends in, prints for `venoskal -m` on
#                        examples/dictionary;
#   example-start, -end  its first and its last lines;
#   out-of-order-whole   (examples/README.md) the same for
#                        examples/out-of-order;
#   out-of-order-end     how that run ends;
#   keeping-path         run from the top of a repository that tools/example
#                        has built, puts its build/release, where
#                        tools/example builds, on the PATH: the blocks below
#                        run under that PATH;
#   keeping-make         run on a terminal, in the folder of a shuffled UTF-8
#                        draft with three mistakes: it prints keeping-report
#                        and writes nothing; run on the mended draft, it
#                        prints keeping-done and makes kolvane.dic, which
#                        venoskal accepts with the same kolvane.idx;
#   keeping-hook         as a repository's pre-commit hook, refuses the first
#                        draft staged and lets the mended one be committed,
#                        whatever the working file holds, and writes nothing;
#   draft-unicode        what venoskal-make prints for the mended draft saved
#                        as Notepad's "Unicode" (UTF-16 LE, byte-order mark,
#                        CR LF), writing nothing;
#   draft-ansi           the same for it saved as "ANSI" on a Japanese
#                        Windows (CP932, CR LF).
# venoskal-make(1)'s block after ".\" readme-test: keeping-shell" makes the
# same kolvane.dic and kolvane.idx from the mended draft, and ends with 71.
# Usage: tests/readme_runs.sh VENOSKAL_BINARY VENOSKAL_MAKE_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/support/need_terminal.sh"
tool=$(realpath "$1")
make_tool=$(realpath "$2")
source_dir=$(realpath "$3")
readme=$source_dir/README.md
examples_readme=$source_dir/examples/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "README: $*" >&2
  failed=1
}

# block NAME [FILE]: the code block after the line "<!-- readme-test: NAME -->"
# in FILE, by default README.md; the name is noted as checked.
block() {
  local file=${2:-$readme}
  awk -v name="$1" '
    $0 == "<!-- readme-test: " name " -->" { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$file" > "$work/block.$1"
  [ -s "$work/block.$1" ] || { echo "${file#"$source_dir"/} has no block $1" >&2; exit 1; }
  echo "${file#"$source_dir"/} $1" >> "$work/checked"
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

# expect_whole NAME OUTPUT [FILE], expect_start NAME OUTPUT, expect_end NAME OUTPUT
expect_whole() {
  diff -u "$(block "$1" "${3:-$readme}")" "$2" || fail "block $1 is not what the tool prints"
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
expect_whole example-whole "$work/dictionary.out" "$examples_readme"
expect_start example-start "$work/dictionary.out"
expect_end example-end "$work/dictionary.out"
expect_whole out-of-order-whole "$work/out-of-order.out" "$examples_readme"
expect_end out-of-order-end "$work/out-of-order.out"

# keeping-path, run from the top of a repository whose build/release holds
# the two binaries, as tools/example leaves it, sets the PATH under which the
# other blocks find them there.
grep -qF '"$top/build/release/venoskal"' "$source_dir/tools/example" ||
  fail "tools/example does not run the venoskal it builds in build/release"
top=$work/top
mkdir -p "$top/build/release"
ln -s "$tool" "$top/build/release/venoskal"
ln -s "$make_tool" "$top/build/release/venoskal-make"
keeping_path=$(cd "$top" && bash -c '. "$1" && printf %s "$PATH"' bash "$(block keeping-path)")
for name in venoskal venoskal-make; do
  [ "$(PATH=$keeping_path command -v "$name")" = "$top/build/release/$name" ] ||
    fail "block keeping-path does not put build/release/$name first on the PATH"
done

# Keeping a dictionary: the example's entries as a draft in UTF-8 with LF
# line ends, shuffled (the same way each time), with the three mistakes that
# the README shows.
keep=$work/keep
mkdir -p "$keep"
iconv -f CP932 -t UTF-8 "$source_dir/examples/dictionary/kolvane.dic" | tr -d '\r' > "$work/entries"
shuf --random-source=<(yes) "$work/entries" > "$work/shuffled"
cmp -s "$work/shuffled" "$work/entries" && { echo "the draft is not shuffled" >&2; exit 1; }
sed -e 's|^:ほし;/星/干し/$|:ほし;/星/干し/ |' -e 's|^:かわ;/川/皮/革/$|:かわ;/川/皮//革/|' \
  -e 's|^:そら;/空/$|：そら;/空/|' "$work/shuffled" > "$keep/kolvane.txt"
[ "$(diff "$work/shuffled" "$keep/kolvane.txt" | grep -c '^>')" = 3 ] ||
  { echo "the draft does not have its three mistakes" >&2; exit 1; }
# run_block NAME [terminal]: runs the block in the draft's folder with bash,
# on a new terminal if asked (script gives one), and keeps its output, without
# CRs, as NAME.out.
run_block() {
  local block
  block=$(block "$1")
  if [ "${2:-}" = terminal ]; then
    (cd "$keep" && PATH=$keeping_path script -qec "bash $block" /dev/null < /dev/null)
  else
    (cd "$keep" && PATH=$keeping_path bash "$block") 2>&1
  fi | tr -d '\r' > "$work/$1.out"
}
# made_files: what stands in the draft's folder besides the draft.
made_files() {
  (cd "$keep" && ls -A | grep -v -x -e kolvane.txt || true)
}
run_block keeping-make terminal
expect_whole keeping-report "$work/keeping-make.out"
[ -z "$(made_files)" ] || fail "venoskal-make wrote files for a draft with faults: $(made_files)"

# keeping-hook as the pre-commit hook of a repository: the draft with its
# mistakes staged is refused although the working file is mended; the
# mended draft staged is committed although the working file has the
# mistakes; nothing is written beside it.
repo=$work/repo
git init -q "$repo"
git -C "$repo" config user.email keeper@example.invalid
git -C "$repo" config user.name keeper
cp "$(block keeping-hook)" "$repo/.git/hooks/pre-commit"
chmod +x "$repo/.git/hooks/pre-commit"
commit_draft() {  # commit_draft STAGED WORKING: the status of the commit
  cp "$1" "$repo/kolvane.txt"
  git -C "$repo" add kolvane.txt
  cp "$2" "$repo/kolvane.txt"
  (cd "$repo" && PATH=$keeping_path git commit -q -m draft > "$work/hook.out" 2>&1) && echo 0 || echo $?
}
[ "$(commit_draft "$keep/kolvane.txt" "$work/shuffled")" != 0 ] ||
  fail "block keeping-hook let a staged draft with faults be committed"
git -C "$repo" rev-parse -q --verify HEAD > /dev/null && fail "block keeping-hook made a commit of a draft with faults"
grep -q '^kolvane.txt:[0-9]*:[0-9]*: error: ' "$work/hook.out" ||
  fail "block keeping-hook did not report the staged faults at kolvane.txt: $(cat "$work/hook.out")"
[ "$(commit_draft "$work/shuffled" "$keep/kolvane.txt")" = 0 ] ||
  fail "block keeping-hook refused a sound staged draft: $(cat "$work/hook.out")"
git -C "$repo" show HEAD:kolvane.txt | cmp -s - "$work/shuffled" || fail "the commit does not hold the staged draft"
[ "$(cd "$repo" && ls -A | grep -v -x -e .git -e kolvane.txt)" = "" ] || fail "block keeping-hook wrote files"

cp "$work/shuffled" "$keep/kolvane.txt"
run_block keeping-make
expect_whole keeping-done "$work/keeping-make.out"
# The dictionary it made holds the draft's lines, each with CR LF, in row
# order: the example's own order, but for the lines within a row.
iconv -f CP932 -t UTF-8 "$keep/kolvane.dic" > "$work/made"
grep -c $'\r$' "$work/made" | grep -qx "$(wc -l < "$work/entries")" || fail "kolvane.dic made from the draft lacks CR LF"
diff <(tr -d '\r' < "$work/made" | sort) <(sort "$work/entries") > /dev/null ||
  fail "kolvane.dic made from the draft does not hold the draft's lines"
for kana in わ あ; do  # the rows with more than one line keep the draft's order
  diff <(grep "^:$kana" "$keep/kolvane.txt") <(tr -d '\r' < "$work/made" | grep "^:$kana") > /dev/null ||
    fail "the lines of row $kana are not in the draft's order in kolvane.dic"
done
# venoskal accepts it, and writes the same index.
mkdir "$work/check"
cp "$keep/kolvane.dic" "$work/check/"
status=0
(cd "$work/check" && "$tool" -m > /dev/null) || status=$?
[ "$status" = 71 ] || fail "venoskal ended with $status on the kolvane.dic that venoskal-make made, not 71"
cmp -s "$keep/kolvane.idx" "$work/check/kolvane.idx" || fail "venoskal's index is not venoskal-make's"

# Without venoskal-make: the manual's commands on the mended draft make the
# same files, and venoskal ends them with 71.
awk '
  $0 == ".\\\" readme-test: keeping-shell" { found = 1; next }
  found && $0 == ".Bd -literal -offset indent" { inside = 1; next }
  inside && $0 == ".Ed" { exit }
  inside { gsub(/\\e/, "\\"); print }
' "$source_dir/venoskal-make.1" > "$work/block.keeping-shell"
[ -s "$work/block.keeping-shell" ] || { echo "venoskal-make.1 has no block keeping-shell" >&2; exit 1; }
shell=$work/shell
mkdir -p "$shell"
cp "$keep/kolvane.txt" "$shell/"
status=0
(cd "$shell" && PATH=$keeping_path bash "$work/block.keeping-shell" > /dev/null) || status=$?
[ "$status" = 71 ] || fail "the manual's keeping-shell block ended with $status, not 71"
cmp -s "$keep/kolvane.dic" "$shell/kolvane.dic" || fail "the manual's keeping-shell block makes another kolvane.dic"
cmp -s "$keep/kolvane.idx" "$shell/kolvane.idx" || fail "the manual's keeping-shell block makes another kolvane.idx"

# notepad_draft NAME ENCODING [MARK]: the mended draft saved as Notepad saves
# it in ENCODING, MARK (printf escapes) before it and CR LF after each line,
# is told as block NAME shows, with status 1 and nothing written.
notepad_draft() {
  local folder=$work/$1 status=0
  mkdir -p "$folder"
  { printf "${3:-}"; sed 's/$/\r/' "$work/shuffled" | iconv -f UTF-8 -t "$2"; } > "$folder/kolvane.txt"
  (cd "$folder" && PATH=$keeping_path venoskal-make) > "$work/$1.out" 2>&1 || status=$?
  expect_whole "$1" "$work/$1.out"
  [ "$status" = 1 ] || fail "venoskal-make ended with $status on the draft of block $1, not 1"
  [ "$(ls -A "$folder")" = kolvane.txt ] || fail "venoskal-make wrote files for the draft of block $1"
}
notepad_draft draft-unicode UTF-16LE '\xff\xfe'
notepad_draft draft-ansi CP932

# Every block marked for this test has been checked.
for file in "$readme" "$examples_readme"; do
  sed -n 's/^<!-- readme-test: \(.*\) -->$/\1/p' "$file" | while read -r name; do
    grep -qxF "${file#"$source_dir"/} $name" "$work/checked" ||
      echo "${file#"$source_dir"/} marks a block $name that tests/readme_runs.sh does not check"
  done
done > "$work/unchecked"
[ ! -s "$work/unchecked" ] || fail "$(cat "$work/unchecked")"
exit $failed
