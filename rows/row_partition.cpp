#include "rows/row_partition.h"

#include "common/scan_state.h"

namespace {

// Closes the open row at line_offset, if it holds no more than limit bytes,
// and starts the rows from its next up to before end there.
RowStep close_open_row(std::int64_t limit, int end)
{
    std::int64_t size = line_offset - row_start[current_row];
    if (size > limit)
        return {ROW_TOO_LARGE, 0, 0, size, limit};
    for (int j = current_row + 1; j < end; ++j)
        row_start[j] = line_offset;
    return {ROW_PLACED, current_row + 1, end, size, limit};
}

}  // namespace

RowStep assign_row(int row)
{
    if (row < current_row)
        return {ROW_OUT_OF_ORDER, 0, 0, 0, 0};
    if (row == current_row)
        return {ROW_PLACED, row, row, 0, 0};
    RowStep step = close_open_row(ROW_SIZE_LIMIT, row);
    if (step.outcome == ROW_PLACED) {
        row_start[row] = line_offset;
        current_row = row;
    }
    return step;
}

RowStep finish_rows()
{
    // The last row may exceed ROW_SIZE_LIMIT, but not what the 16-bit size
    // field of its record holds: a larger row would be indexed with a cut size.
    return close_open_row(RECORD_SIZE_MAX, ROW_COUNT);
}
