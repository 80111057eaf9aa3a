#include "app/run.h"

#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "guard/guard.h"
#include "output/output.h"
#include "rows/index_file.h"
#include "rows/row_partition.h"
#include "rows/row_table.h"
#include "scan/entry_checks.h"
#include "scan/line_reader.h"

void parse_options(int argc, char* argv[])
{
    if (argc <= 1)
        return;
    if (std::strcmp(argv[1], "-m") == 0) {
        listing_enabled = true;
        return;
    }
    print_with_text(MSG_ILLEGAL_OPTION, ARGUMENT_TEXT, argv[1]);
    fail(MSG_USAGE);
}

void report_rows(const RowStep& step)
{
    if (step.outcome == ROW_OUT_OF_ORDER)
        fail_with_line(MSG_ORDER_BANNER, nullptr);
    // The report gives the bytes beyond the limit that the row breaks.
    if (step.outcome == ROW_TOO_LARGE) {
        fail_if_dictionary_changed();
        fail(MSG_ROW_OVERFLOW, row_keys[current_row], static_cast<long long>(step.size - step.limit));
    }
    for (int j = step.passed_first; j < step.passed_end; ++j)
        print_message(MSG_ROW_EMPTY, row_keys[j]);
}

void scan_dictionary(std::FILE* dictionary)
{
    start_reading(dictionary);
    for (;;) {
        // Lines that plainly pass every check and stay in the open row are
        // taken by the bulk scan; every other line goes through the checks
        // one by one.
        bulk_scan_lines();
        if (!read_entry_line())
            break;
        EntryVerdict verdict = check_entry_line(line_buffer, line_length);
        if (verdict.failed != 0) {
            EntryCheck check = first_failed_check(verdict);
            fail_format(reason_of(check), check == CHECK_ROW_KEY ? verdict.key : nullptr);
        }
        report_rows(assign_row(verdict.row));
        advance_scan();
    }
    report_rows(finish_rows());
}

int run(int argc, char* argv[])
{
    start_output();
    if (!start_run_state())
        fail(MSG_NO_LINE_BUFFER);
    parse_options(argc, argv);

    std::FILE* dictionary = std::fopen(DICTIONARY_FILE_NAME, "rb");
    if (dictionary == nullptr)
        fail(MSG_DIC_OPEN);
    dictionary_identity = identity_of(dictionary);
    scan_dictionary(dictionary);
    // Kept open until it has been checked, just before the index is put in
    // place: no other file can take its number meanwhile, and a file under
    // its name with that number is this one. Closed then, so that a link to
    // it named kolvane.idx can be replaced where an open file holds its
    // links (under Wine).
    write_index_file(dictionary, stop_reading);
    if (listing_enabled)
        print_row_listing();

    // The confirmation counts only once it has reached standard output.
    int printed = print_message("%s", MSG_CONFIRMATION);
    if (!output_complete())
        return -1;
    return printed;
}
