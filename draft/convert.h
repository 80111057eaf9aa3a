// A draft line converted to CP932 as kolvane.dic would hold it, with CR LF
// and, as venoskal's line reader keeps a line, a zero byte after them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draft/draft_text.h"

// Room for the longest line looked at: its CP932 is never longer than its
// UTF-8.
constexpr std::size_t CONVERTED_HELD = DRAFT_LINE_HELD + 3;

// The converted line and its length without the CR LF.
extern unsigned char converted_line[CONVERTED_HELD];
extern std::size_t converted_length;

// Where each byte of the converted line came from: the byte of the draft
// line at which its character begins (bytes not in the draft, the CR LF,
// map to the line's end). Only made when convert_line is asked to.
extern std::uint32_t converted_from[CONVERTED_HELD];

// What a conversion met.
struct Conversion {
    // It added faults to the line's.
    bool faults;
    // The line holds bytes above 0x7F, and some of them are not UTF-8.
    bool non_ascii;
    bool not_utf8;
};

// Converts the text of line that is looked at. Each character that cannot
// be converted (bytes that are not UTF-8, a character that CP932 lacks),
// and each zero byte and U+001A, which venoskal would read otherwise than
// the draft means, adds its fault to the line's and stands in the converted
// line as one '?', a byte that no check looks for, so that the checks see
// the rest of the line as it will be once the character is mended; at the
// start of the line it stands for nothing, as a stray character before the
// ":" is mended by deleting it. map: make converted_from too.
Conversion convert_line(const DraftLine& line, bool map);
