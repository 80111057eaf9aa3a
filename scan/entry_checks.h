// The shape of an entry line: ":" header ";" "/" item "/" ... "/" CR LF.
#pragma once

#include "rows/row_table.h"

// The checks of an entry line, in the order in which a run reports them: the
// first that fails is the one venoskal names.
enum EntryCheck {
    CHECK_NO_TAB,
    CHECK_START_MARK,
    CHECK_ONE_COLON,
    CHECK_HEADER_END,
    CHECK_ONE_SEMICOLON,
    CHECK_NO_EMPTY_ITEM,
    CHECK_CLOSING_SLASH,
    CHECK_ROW_KEY,
    ENTRY_CHECK_COUNT
};

// What the checks found in a line.
struct EntryVerdict {
    // A bit (1 << check) for each check that the line fails; 0: it is sound.
    unsigned failed;
    // For each failed check, the position in the line of the byte it
    // objects to: the tab, the start, the second colon, the first slash (or,
    // with none, the end of what the searches saw), the second semicolon, the
    // first slash of "//", the byte before the CR, the key.
    int at[ENTRY_CHECK_COUNT];
    // The two bytes after the start mark, as copied, and a zero byte.
    char key[ROW_KEY_SIZE];
    // The row of the key, or -1.
    int row;
};

// Checks a complete line (its CR LF included, length the position of its LF,
// a zero byte after the LF) and says what is wrong with it, every check at
// once. venoskal passes its line buffer; venoskal-make a converted draft
// line, which may be longer than the buffer.
EntryVerdict check_entry_line(const char* text, int length);

// The first check in the order above that the verdict's line fails.
EntryCheck first_failed_check(const EntryVerdict& verdict);

// The reason line of the format error report for a failed check (the row
// key's takes the key as its argument).
const char* reason_of(EntryCheck check);
