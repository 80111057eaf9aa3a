// The faults found in one draft line, each at a byte of the line, in the
// order in which they are reported: by place in the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draft/draft_text.h"
#include "scan/entry_checks.h"

enum FaultKind {
    // Bytes that are not UTF-8: the maximal part of a sequence there.
    FAULT_NOT_UTF8,
    // A character that CP932 has no code for (value: the code point).
    FAULT_NO_CP932,
    // A zero byte, which would hide the rest of the line from venoskal's
    // checks, and U+001A, at which venoskal's reading ends.
    FAULT_ZERO_BYTE,
    FAULT_END_MARK,
    // A check of venoskal's that the converted line fails (check).
    FAULT_CHECK,
    // The converted line, CR LF included, is longer than venoskal's line
    // buffer holds (value: its length).
    FAULT_TOO_LONG,
    // The same line as an earlier one (line: its number). A warning.
    FAULT_DUPLICATE,
    // The line's row becomes too large with it, in the order of the rows
    // (row, value: the row's size, limit); then, at the same line, a note of
    // what lies beyond the limit (row, limit, count: the lines from this one
    // to the row's last, value: their bytes, line: the number of the last).
    FAULT_ROW_TOO_LARGE,
    FAULT_ROW_BEYOND,
    // The draft has no lines at all. A warning, at its first line.
    FAULT_EMPTY_DRAFT,
    // The draft is not UTF-8 text (value: its DraftForm), told once at its
    // first line instead of its lines' faults.
    FAULT_DRAFT_FORM,
    // More faults of the line than are told (value: how many more). A note.
    FAULT_MORE_IN_LINE,
};

enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

struct Fault {
    FaultKind kind;
    EntryCheck check;
    // The byte of the line (its held text) that the fault is at, and for
    // some the end of a stretch: the bytes that are not UTF-8, the draft's
    // text of a row key. The length of the line: its end.
    std::size_t at;
    std::size_t end;
    std::int64_t value;
    std::int64_t limit;
    std::int64_t count;
    // Another line of the draft that the fault names.
    std::int64_t line;
    int row;
};

Severity severity_of(FaultKind kind);

// At most one fault for each byte of a line looked at, and the few that
// stand at no byte of their own.
constexpr std::size_t LINE_FAULTS_MAX = DRAFT_LINE_HELD + 16;

// The faults of one line that are told: a line of nothing but bad bytes
// would otherwise give one for each. The rest are counted, and noted.
constexpr std::size_t LINE_FAULTS_TOLD = 20;

// The faults of the line being checked.
extern Fault line_faults[LINE_FAULTS_MAX];
extern std::size_t line_fault_count;

// Empties the list for the next line.
void clear_line_faults();

// Adds a fault; the rest of it is set by the caller.
Fault& add_line_fault(FaultKind kind, std::size_t at);

// Puts the faults in the order of their place in the line, keeping the
// order of those at one place.
void sort_line_faults();
