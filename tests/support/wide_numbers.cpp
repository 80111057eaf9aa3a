// Prints, through the tool's own routines, the reports whose numbers do not
// fit in 32 bits, so that a test can compare them with what they should be:
// natively, and as a Windows build under Wine, where long is 32 bits wide.
// (A dictionary that reaches such numbers takes gigabytes; the scan state is
// set here instead.) The case is the one argument; exit status 2 for none.
#include <cstdio>
#include <cstring>

#include "app/run.h"
#include "common/messages.h"
#include "common/scan_state.h"
#include "rows/index_file.h"
#include "rows/row_partition.h"

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    if (!start_run_state())
        return 1;
    if (std::strcmp(argv[1], "row-size-0") == 0) {
        // Row ん closes at five billion bytes.
        line_offset = 5'000'000'000;
        report_rows(finish_rows());
    } else if (std::strcmp(argv[1], "row-size-69") == 0) {
        // 2^32 + 9 bytes in row あ, which 32 bits would take for 9.
        current_row = 69;
        line_offset = 4'294'967'296 + 9;
        report_rows(finish_rows());
    } else if (std::strcmp(argv[1], "line-number") == 0) {
        line_number = 3'000'000'000;
        std::snprintf(line_buffer, LINE_BUFFER_SIZE, "x\r\n");
        fail_format(REASON_START_MARK);
    } else if (std::strcmp(argv[1], "listing") == 0) {
        row_size[0] = 5'000'000'000;
        for (int i = 1; i < ROW_COUNT; ++i)
            row_start[i] = 5'000'000'000;
        print_row_listing();
        return 0;
    }
    return 2;
}
