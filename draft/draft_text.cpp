#include "draft/draft_text.h"

#include <cstring>

namespace {

constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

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
    line->start = lines->next;
    lines->next += lf != nullptr ? length + 1 : length;
    if (lf != nullptr && length > 0 && start[length - 1] == '\r')
        --length;
    line->text = start;
    line->cut = length > DRAFT_LINE_HELD;
    line->length = line->cut ? DRAFT_LINE_HELD : length;
    line->number = ++lines->number;
    return true;
}
