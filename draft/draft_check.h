// A draft checked whole: what it is (UTF-8 text, or told once as another
// encoding or no text at all), each line on its own, then the rows and the
// duplicates, which depend on the draft's other lines. The faults are
// handed over as data, a line at a time in the draft's order, to whoever
// tells them: the command prints them, the language server publishes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/scan_state.h"
#include "draft/draft_rows.h"
#include "draft/draft_text.h"
#include "draft/line_check.h"
#include "draft/line_faults.h"

// Receives the faults of each line that has some (sorted by their place in
// the line, those beyond LINE_FAULTS_TOLD summed up in one note), and those
// of the draft as a whole at its first line.
struct FaultSink {
    void (*take)(void* context, const DraftLine& line, const Fault* faults, std::size_t count);
    void* context;
};

// What a check found, in numbers: the draft's lines, its errors and
// warnings (notes are not counted), and how full each row is.
struct DraftTally {
    std::int64_t lines;
    std::int64_t errors;
    std::int64_t warnings;
    RowFill rows[ROW_COUNT];
};

// Where check_draft has each line checked on its own: afresh, with
// check_draft_line, by default; or, for a text checked again and again as
// it is edited, as it was when the same line was last checked. check must
// leave line_faults, converted_line and converted_length as
// check_draft_line leaves them, and return its verdict.
struct LineChecks {
    LineVerdict (*check)(void* context, const DraftLine& line);
    void* context;
    // If not null, finds the duplicates in place of the held lines: called
    // for each sound line that would be held, in the draft's order, once
    // check has checked it, it returns the number of the first such line
    // whose converted bytes are the same, or 0. The sound lines are then not
    // held, and no dictionary can be written from the check.
    std::int64_t (*first_alike)(void* context, std::int64_t line);
    // If not null, the start of each of the text's lines (start_count of
    // them), as draft_line_from_starts takes them: the lines are not looked
    // for in the text.
    const std::size_t* starts;
    std::size_t start_count;
};

enum DraftCheckResult {
    DRAFT_CHECKED,
    // The tables of the rows could not be had: nothing was checked.
    DRAFT_NO_MEMORY,
};

// Checks the draft's text (size bytes; more than DRAFT_SIZE_LIMIT only to
// say it is too large). Its faults go to sink, if any (null: counted only);
// each line is checked through checks (null: afresh). When the draft has no
// error, the sound lines are held for write_dictionary (unless checks finds
// the duplicates), and the row starts and line_offset set for the index.
[[nodiscard]] DraftCheckResult check_draft(const unsigned char* text, std::size_t size, const FaultSink* sink,
                                           DraftTally* tally, const LineChecks* checks = nullptr);
