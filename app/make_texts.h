// venoskal-make's own texts, in UTF-8 as it prints them: its command line
// in English, as venoskal's is, and what it says of a run in Japanese.
#pragma once

// The usage line, and the help that follows it.
extern const char MAKE_USAGE[];
extern const char MAKE_HELP[];
// The command line: each takes the argument in question.
extern const char MAKE_ILLEGAL_OPTION[];
extern const char MAKE_EXTRA_ARGUMENT[];
extern const char MAKE_NO_UNIT[];
extern const char MAKE_UNKNOWN_UNIT[];
extern const char MAKE_NO_STDIN_NAME[];
extern const char MAKE_STDIN_NAME_WITHOUT_STDIN[];
extern const char MAKE_VERSION[];
// The summary, after "venoskal-make: " alone: errors and warnings, or
// lines and warnings (and before it, what append_left_out_message says).
extern const char MAKE_PREFIX[];
extern const char MAKE_FAULTS[];
extern const char MAKE_CLEAN[];
extern const char MAKE_WRITTEN[];
// --statistics: its heading, then for each row with lines, after its key,
// the lines, bytes, limit and percentage; or that there is none.
extern const char MAKE_STATISTICS[];
extern const char MAKE_STATISTICS_ROW[];
extern const char MAKE_STATISTICS_NONE[];
// The troubles that end a run with status 2, after "venoskal-make: PATH: "
// (memory, perhaps before a path is known, after "venoskal-make: "); the
// first three take the system's error.
extern const char MAKE_DRAFT_OPEN[];
extern const char MAKE_DRAFT_READ[];
extern const char MAKE_FOLDER[];
extern const char MAKE_NO_MEMORY[];
