# What tests/windows_console.sh and tests/windows_make_console.sh share, to be
# sourced: what a terminal shows, a run on a new terminal, and the text that
# an exe wrote to Wine's console.

# shown: what a terminal shows of the bytes on standard input, without
# escapes and CRs, with each run of blanks as one space (Wine draws the
# console itself: cursor escapes, tabs as spaces, its own CR LF).
shown() {
  sed -e 's/\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' |
    tr -d '\r' | tr -s ' \t' ' ' | sed 's/ $//'
}
# on_terminal FOLDER COMMAND: runs COMMAND in FOLDER on a new terminal with
# LANG=C.UTF-8; the bytes that reach the terminal go to FOLDER.bytes, what it
# shows to standard output, then "status N".
on_terminal() {
  local status=0
  (cd "$1" && LANG=C.UTF-8 script -qec "$2" /dev/null </dev/null) > "$1.bytes" || status=$?
  shown < "$1.bytes"
  echo "status $status"
}
# console_text TRACE: the text of each WriteConsoleW call in Wine's trace, in
# UTF-8, one after the other. A call whose text the trace cut short fails.
console_text() {
  perl -CO -ne '
    next unless /:trace:console:WriteConsoleW \([0-9a-fA-F]+,L"((?:[^"\\]|\\.)*)"(?:\.\.\.)?,(\d+),/;
    my ($text, $units) = ($1, $2);
    my %named = (n => "\n", r => "\r", t => "\t", "\"" => "\"", "\\" => "\\");
    $text =~ s/\\([nrt"\\]|[0-9a-f]{4})/length($1) == 4 ? chr(hex($1)) : $named{$1}/ge;
    die "the trace holds $units units of a write as " . length($text) . "\n" if length($text) != $units;
    print $text;
  ' "$1"
}
