// What venoskal-make says of a fault, in UTF-8: the message that the
// command prints after FILE:LINE:COLUMN and the language server publishes,
// in venoskal's own words for the checks that venoskal makes too; and a
// stable name for each kind of fault.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "draft/draft_text.h"
#include "draft/line_faults.h"

// The faults told of one draft, by the command or the language server:
// beyond them they are counted, and the number left out is said, so that no
// draft makes the report grow without bound.
constexpr std::int64_t REPORTS_TOLD = 10000;

// Appends what is said of the faults left out beyond REPORTS_TOLD; no
// newline.
void append_left_out_message(std::string& out, std::int64_t left_out);

// Appends the message of fault, a fault of line, to out; no newline. The
// draft's characters in it are shown as append_shown shows them.
void append_fault_message(std::string& out, const DraftLine& line, const Fault& fault);

// A short name for the kind of the fault, the same from one version to the
// next, for an editor's list of faults: "closing-slash", "not-utf8", ...
const char* fault_code(const Fault& fault);

// The words of severity: "error", "warning", "note".
const char* severity_word(Severity severity);

// Appends number in decimal: quicker than a formatted print, for what is
// printed once a report.
void append_decimal(std::string& out, std::int64_t number);

// Appends format filled in with the arguments, at most 511 bytes of it.
void append_format(std::string& out, const char* format, ...);
void append_format_list(std::string& out, const char* format, std::va_list args);

// One of venoskal's messages (Shift-JIS, framed in asterisks, a newline at
// its end), formatted with its arguments, as UTF-8 without the frame and
// the newline.
std::string unframed_message(const char* format, ...);
