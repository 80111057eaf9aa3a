// A draft's text as a report shows it to a person, on a terminal or in a
// pipe, in a message or in a line echoed under it: never a character that
// acts on the terminal or moves the text around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Characters that change where text goes without being seen: the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) and the line and paragraph separators (U+2028, U+2029),
// which would make a report read otherwise, or end it mid-line.
bool moves_text(char32_t c);

// Appends text[0, count) as shown: each C0 control and DEL as its control
// picture (a zero byte as ␀), a C1 control and each part that is not UTF-8
// as U+FFFD, a character that moves text as "<U+XXXX>"; every other
// character as it is.
void append_shown(std::string& out, const unsigned char* text, std::size_t count);

// The columns of a terminal that text[from, to) takes once shown.
std::int64_t shown_width(const unsigned char* text, std::size_t from, std::size_t to);
