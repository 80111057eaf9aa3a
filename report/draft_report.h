// venoskal-make's reports of a draft's faults on standard error, in UTF-8:
// each as FILE:LINE:COLUMN: error|warning|note: MESSAGE, followed on a
// terminal by the line and a marker under the column.
#pragma once

#include <cstdint>
#include <string>

#include "draft/columns.h"
#include "draft/draft_check.h"
#include "draft/fault_text.h"

// Starts telling of the draft named path (as the reports name it), its
// columns counted in unit; on a terminal, with each line shown.
void start_report(const char* path, ColumnUnit unit, bool show_lines);

// The sink that prints each fault handed over.
FaultSink printing_sink();

// Prints the reports that still wait to be printed, before anything else
// is printed after them.
void end_report();

// The faults handed over but not printed, beyond REPORTS_TOLD.
std::int64_t reports_left_out();

// Appends path as a report shows it.
void append_path(std::string& out, const char* path);

// Prints venoskal-make's own UTF-8 text on standard error.
void print_report_text(const std::string& text);
