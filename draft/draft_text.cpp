/*
 * Splits a draft held in memory into lines without copying it. lines_of passes over a leading
 * byte-order mark and sets the cursor, next_draft_line steps that cursor one LF at a time, and
 * draft_line_from_starts jumps straight to a line from a table of line starts. Both fill the
 * DraftLine through frame_line, so a line comes out the same by either path.
 */
#include "draft/draft_text.h"

#include <cstring>

namespace {

constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

// Sets line from its start and the bytes up to its LF (or the text's end).
void frame_line(const unsigned char* text, std::size_t start, std::size_t length, bool ended, std::int64_t number,
                DraftLine* line)
{
    // A CR is dropped only when an LF ended the line: "ab\r\n" gives length 2, while "ab\r" at the
    // text's end keeps 3.
    if (ended && length > 0 && text[start + length - 1] == '\r')
        --length;
    line->start = start;
    line->text = text + start;
    line->cut = length > DRAFT_LINE_HELD;
    line->length = line->cut ? DRAFT_LINE_HELD : length;
    line->number = number;
}

}  // namespace

DraftLines lines_of(const unsigned char* text, std::size_t size)
{
    DraftLines lines{text, size, 0, 0};
    if (size >= sizeof BYTE_ORDER_MARK && std::memcmp(text, BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0)
        lines.next = sizeof BYTE_ORDER_MARK;
    return lines;
}

bool next_draft_line(DraftLines* lines, DraftLine* line)
{
    if (lines->next >= lines->size)
        return false;
    const unsigned char* start = lines->text + lines->next;
    std::size_t left = lines->size - lines->next;
    const void* lf = std::memchr(start, '\n', left);
    std::size_t length = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - start) : left;
    // number is raised before framing, so the first line is 1; next then passes the LF, or reaches
    // size so that the next call returns false.
    frame_line(lines->text, lines->next, length, lf != nullptr, ++lines->number, line);
    lines->next += lf != nullptr ? length + 1 : length;
    return true;
}

bool draft_line_from_starts(const unsigned char* text, std::size_t size, const std::size_t* starts,
                            std::size_t count, std::int64_t number, DraftLine* line)
{
    auto at = static_cast<std::size_t>(number - 1);
    if (number < 1 || at >= count || starts[at] >= size)
        return false;
    bool ended = at + 1 < count;
    // A line that is not the last ends one byte before the next start, at its LF; frame_line then
    // drops any CR before it.
    std::size_t end = ended ? starts[at + 1] - 1 : size;
    frame_line(text, starts[at], end - starts[at], ended, number, line);
    return true;
}
