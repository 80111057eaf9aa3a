// The obvious mendings of a draft's faults: for a fault that the checks
// found in a line, the one edit of the line that takes the fault away and
// adds none, where there is only one sensible edit; none elsewhere.
#pragma once

#include <cstddef>
#include <string>

#include "draft/draft_text.h"
#include "draft/line_faults.h"

// What a mending does, for what an editor says of it.
enum MendingKind {
    // Blanks (spaces, full-width spaces, tabs) after the last "/" removed.
    MEND_TRAILING_BLANKS,
    // A full-width "：", "；" or "／" made the ASCII character.
    MEND_FULL_WIDTH,
    // Each "/" of an empty item removed.
    MEND_EMPTY_ITEMS,
    // The tabs of the items: each a space, each removed, or some of each.
    MEND_TABS_TO_SPACES,
    MEND_TABS_REMOVED,
    MEND_TABS,
    // The katakana that begins the header made its hiragana.
    MEND_KATAKANA_KEY,
    // The line removed, as it repeats an earlier one.
    MEND_DUPLICATE,
    // What every mending of the line makes of it (mended_line).
    MEND_WHOLE_LINE,
};

// An edit of one draft line: the bytes [start, end) of its text replaced by
// text; whole_line: the line removed, its line end with it.
struct Mending {
    MendingKind kind;
    std::size_t start;
    std::size_t end;
    std::string text;
    bool whole_line;
};

// The mending of fault, one of line's faults as check_draft_line or
// check_draft gives it; false when it has no obvious one.
bool mending_of(const DraftLine& line, const Fault& fault, Mending* mending);

// line's text with the mendings of its own faults applied one after
// another, each found by checking the line as the last one left it (the
// duplicate aside, which depends on the other lines). It checks: line_faults
// and converted_line are left as the last check left them.
std::string mended_line(const DraftLine& line);

// The edit that makes line's text into text: only the bytes after what the
// two share at their start and before what they share at their end, at
// whole characters.
Mending change_to(const DraftLine& line, const std::string& text);
