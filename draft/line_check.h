// One draft line checked on its own: converted to CP932 and checked by
// venoskal's own entry checks, its faults at their places in the draft line.
#pragma once

#include <cstdint>

#include "draft/draft_text.h"

// What the rest of the draft needs to know of a checked line.
struct LineVerdict {
    // The row the line goes to (its start mark and key are sound), or -1.
    int row;
    // Its size in kolvane.dic, CR LF included.
    std::int64_t size;
    // No fault of the line's own is an error: it is written to kolvane.dic
    // (converted_line holds it) once the draft has no error at all.
    bool sound;
    // What the conversion met: bytes above 0x7F, and some not UTF-8.
    bool non_ascii;
    bool not_utf8;
};

// Checks line: its faults go to line_faults (emptied first), in the order
// they are found; converted_line holds its CP932.
LineVerdict check_draft_line(const DraftLine& line);
