// What venoskal-make tells: every fault as FILE:LINE:COLUMN: error: MESSAGE
// (warning:, note:) on standard error, in UTF-8, followed on a terminal by
// the line and a marker under the column; then one summary line.
#pragma once

#include <cstdint>

#include "draft/columns.h"
#include "draft/draft_reader.h"
#include "draft/line_faults.h"

// The faults told so far; notes are not counted.
struct Tally {
    std::int64_t lines;
    std::int64_t errors;
    std::int64_t warnings;
};

// Starts telling of the draft named path, its columns counted in unit; on a
// terminal, with each line shown.
void start_report(const char* path, ColumnUnit unit, bool show_lines);

// Counts the faults of line (line_faults, in their order) into tally, and
// when printing, prints them.
void report_line_faults(const DraftLine& line, bool printing, Tally* tally);

// Prints the one fault of a line that is not at hand: at its first column,
// without the line.
void report_fault_at(std::int64_t line, const Fault& fault);

// Prints "venoskal-make: ", then message, which takes the two numbers: no
// path, so that no editor reads the summary as a report.
void print_summary(const char* message, std::int64_t first, std::int64_t second);

// Prints "venoskal-make: PATH: " and the message, which may name the
// system's error, and ends the run with MAKE_STATUS_TROUBLE.
[[noreturn]] void end_on_draft_error(const char* message, const char* path, int error);

// Prints "venoskal-make: PATH: " and the message (one of venoskal's, its
// frame taken off), and ends the run with MAKE_STATUS_TROUBLE: the draft's
// folder could not take a file made from it.
[[noreturn]] void end_on_output_error(const char* message);
