// Places accepted lines in their rows and works out where each row begins.
#pragma once

#include <cstdint>

enum RowOutcome {
    // The line is in its row; the rows passed over on the way have no lines.
    ROW_PLACED,
    // The line's row comes before the open row.
    ROW_OUT_OF_ORDER,
    // The open row, closing, holds more than its limit; nothing changed.
    ROW_TOO_LARGE,
};

// What placing a line, or finishing the rows, did.
struct RowStep {
    RowOutcome outcome;
    // ROW_PLACED: rows passed_first to before passed_end have no lines.
    int passed_first;
    int passed_end;
    // ROW_TOO_LARGE: the size of the open row (current_row) and the limit
    // it breaks.
    std::int64_t size;
    std::int64_t limit;
};

// Places the line at line_offset, whose row is row, in that row. A row
// later than the open one closes it, if it holds no more than
// ROW_SIZE_LIMIT bytes, and the rows between start at the line.
RowStep assign_row(int row);

// At the end of the input: closes the open row, if it holds no more than an
// index record can describe, and the rows after it start at the end.
RowStep finish_rows();
