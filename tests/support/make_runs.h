// Runs of venoskal-make, and the texts it prints, for the tests. Texts are
// UTF-8, as venoskal-make prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/tool_runner.h"

// A run of venoskal-make in a fresh folder that holds the draft as
// kolvane.txt (none: no draft), and an old kolvane.dic and kolvane.idx when
// given; its standard error is captured.
ToolRun make_run_of(const std::optional<std::string>& draft, const std::vector<std::string>& args = {},
                    const std::optional<std::string>& old_dictionary = std::nullopt,
                    const std::optional<std::string>& old_index = std::nullopt);

// The kolvane.dic that stands before a run; the old index is OLD_INDEX.
extern const std::string OLD_DICTIONARY;

// What a run leaves in its folder when it has written both files, or when
// it found old ones and left them.
extern const std::vector<std::string> MADE_FILES;

// venoskal run on dictionary in a fresh folder: its status, output and index.
ToolResult venoskal_on(const std::string& dictionary);

// One of venoskal's messages (CP932, framed in asterisks) as venoskal-make
// words it: in UTF-8, without the frame and the newline.
std::string said(const std::string& framed);

// A diagnostic line for kolvane.txt: "kolvane.txt:LINE:COLUMN: KIND: TEXT\n".
std::string diagnostic(std::int64_t line, std::int64_t column, const std::string& kind, const std::string& text);
std::string error_at(std::int64_t line, std::int64_t column, const std::string& text);

// The summary lines, which name no path.
std::string faults_summary(std::int64_t errors, std::int64_t warnings);
std::string written_summary(std::int64_t lines, std::int64_t warnings);
std::string clean_summary(std::int64_t lines, std::int64_t warnings);

// The dictionary that a draft of sound lines makes: each line (UTF-8, no
// line end) in CP932 with CR LF, in the order of the rows, each row's lines
// in the draft's order.
std::string made_dictionary(const std::vector<std::string>& lines);

// The row of an entry line's header (UTF-8, beginning with ":").
int row_of_entry(const std::string& utf8_line);

// The row of a CP932 line whose two bytes after the first are a row key, or
// -1.
int row_of_bytes(const std::string& line);

// A sound line of the row, size bytes (at least 12) once converted with its
// CR LF, its item beginning with tag, so that lines of different tags differ.
std::string draft_line_of_size(int row, std::int64_t size, int tag);
