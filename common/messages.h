// Every text the tool prints, as Shift-JIS bytes, and the one way a run ends
// on an error.
#pragma once

// Options.
extern const char MSG_ILLEGAL_OPTION[];
extern const char MSG_USAGE[];
// Start of the run and the dictionary file.
extern const char MSG_NO_LINE_BUFFER[];
extern const char MSG_DIC_OPEN[];
extern const char MSG_DIC_READ[];
// The format error report: banner, line, then one of the reasons.
extern const char MSG_FORMAT_BANNER[];
extern const char MSG_LINE[];
extern const char REASON_NO_LINE_END[];
extern const char REASON_OVERFLOW[];
extern const char REASON_TAB[];
extern const char REASON_START_MARK[];
extern const char REASON_COLON[];
extern const char REASON_HEADER_END[];
extern const char REASON_TWO_SEMICOLONS[];
extern const char REASON_EMPTY_ITEM[];
extern const char REASON_CLOSING_SLASH[];
extern const char REASON_UNKNOWN_KEY[];
// Rows.
extern const char MSG_ORDER_BANNER[];
extern const char MSG_ROW_OVERFLOW[];
extern const char MSG_ROW_EMPTY[];
// The index file, the listing and the closing confirmation.
extern const char MSG_IDX_OPEN[];
extern const char MSG_IDX_WRITE[];
extern const char MSG_LISTING_ROW[];
extern const char MSG_LISTING_END[];
extern const char MSG_CONFIRMATION[];

// venoskal-make: the command line.
extern const char MSG_MAKE_USAGE[];
extern const char MSG_MAKE_HELP[];
extern const char MSG_MAKE_EXTRA_ARGUMENT[];
extern const char MSG_MAKE_VERSION[];
// venoskal-make: a diagnostic.
extern const char MSG_DIAG_ERROR[];
extern const char MSG_DIAG_WARNING[];
extern const char MSG_DIAG_NOTE[];
extern const char MSG_DIAG_END[];
extern const char MSG_DRAFT_NOT_UTF8[];
extern const char MSG_DRAFT_NO_CP932[];
extern const char MSG_DRAFT_ZERO_BYTE[];
extern const char MSG_DRAFT_END_MARK[];
extern const char MSG_DRAFT_LINE_SIZE[];
extern const char MSG_DRAFT_DUPLICATE[];
extern const char MSG_DRAFT_ROW_SIZE[];
extern const char MSG_DRAFT_ROW_BEYOND[];
extern const char MSG_DRAFT_EMPTY[];
extern const char MSG_FOUND_OPEN[];
extern const char MSG_FOUND_BEFORE_SLASH[];
extern const char MSG_FOUND_CODE[];
extern const char MSG_FOUND_CHARACTER[];
extern const char MSG_FOUND_CLOSE[];
extern const char NAME_SPACE[];
extern const char NAME_IDEOGRAPHIC_SPACE[];
extern const char NAME_TAB[];
extern const char MSG_ECHO_LINE[];
extern const char MSG_ECHO_MARGIN[];
extern const char MSG_ECHO_MARKER[];
extern const char MSG_ECHO_CUT[];
// venoskal-make: the summary and the files.
extern const char MSG_MAKE_PREFIX[];
extern const char MSG_MAKE_FAULTS[];
extern const char MSG_MAKE_CLEAN[];
extern const char MSG_MAKE_WRITTEN[];
extern const char MSG_MAKE_DRAFT_OPEN[];
extern const char MSG_MAKE_DRAFT_READ[];
extern const char MSG_MAKE_DRAFT_CHANGED[];
extern const char MSG_MAKE_FOLDER[];
extern const char MSG_MAKE_DIC_WRITE[];
extern const char MSG_MAKE_HALF_REPLACED[];
// venoskal-make: the locks, and the files that it will not replace.
extern const char MSG_MAKE_FOLDER_BUSY[];
extern const char MSG_MAKE_DIC_BUSY[];
extern const char MSG_MAKE_FOLDER_NO_LOCK[];
extern const char MSG_MAKE_DIC_NO_LOCK[];
extern const char MSG_MAKE_DRAFT_IS_OUTPUT[];
extern const char MSG_MAKE_DIC_LINK_TO_FOLDER[];

// The exit status of a run of venoskal that ends on an error, whatever the
// error.
constexpr int FAILED_RUN_STATUS = 0;

// venoskal-make's exit statuses: the files written (or, checking only, no
// fault found); faults found, nothing written; a usage error, or a file that
// cannot be read or written.
constexpr int MAKE_STATUS_DONE = 0;
constexpr int MAKE_STATUS_FAULTS = 1;
constexpr int MAKE_STATUS_TROUBLE = 2;

// Ends the process after an error, with status (venoskal's: always
// FAILED_RUN_STATUS). The only routine that calls exit: a run that gets to
// its end returns its status from main.
[[noreturn]] void end_run(int status = FAILED_RUN_STATUS);

#ifdef VENOSKAL_FUZZING
// In the fuzzing build a run that ends throws this instead, so that the
// fuzzer can go on with its next input in the same process.
struct RunEnded {
    int status;
};
#endif

// Prints a message and ends the run with exit status 0.
[[noreturn]] void fail(const char* format, ...);

// Ends the run with the dictionary's read message when kolvane.dic is no
// longer the file that was opened, unchanged: what was read of it may then
// be a line that is not there, and is not reported. Called before any
// report on the dictionary's lines or rows.
void fail_if_dictionary_changed();

// Prints the banner, then "[Line:n]" with the line buffer, then (unless
// reason is null) the reason formatted with arg, and ends the run with exit
// status 0; if the dictionary changed, its read message instead. Serves the
// format error report and the order report.
[[noreturn]] void fail_with_line(const char* banner, const char* reason, const char* arg = nullptr);

// The three-line format error report for a malformed line.
[[noreturn]] inline void fail_format(const char* reason, const char* arg = nullptr)
{
    fail_with_line(MSG_FORMAT_BANNER, reason, arg);
}
