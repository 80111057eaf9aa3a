#include "draft/draft_reader.h"

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/draft_file.h"
#include "draft/draft_report.h"

namespace {

constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

std::FILE* draft_file = nullptr;
// In working memory, allocated at the first start.
unsigned char* block = nullptr;
std::size_t block_pos = 0;
std::size_t block_end = 0;
bool draft_ended = false;
bool at_start = true;
std::int64_t lines_read = 0;
// A line that reaches across the end of a block, gathered here.
unsigned char held[DRAFT_LINE_HELD];

// Reads the next block; false at the end of the draft.
bool fill_block(const char* path)
{
    if (draft_ended)
        return false;
    std::size_t n = std::fread(block, 1, READ_BLOCK_SIZE, draft_file);
    if (std::ferror(draft_file))
        end_on_draft_error(MSG_MAKE_DRAFT_READ, path, errno);
    block_pos = 0;
    block_end = n;
    if (n < READ_BLOCK_SIZE)
        draft_ended = true;
    if (at_start && n > 0) {
        at_start = false;
        // (A mark cut by the end of the first block would need a block of
        // under three bytes, which only a file of under three bytes gives.)
        if (n >= sizeof BYTE_ORDER_MARK && std::memcmp(block, BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0)
            block_pos = sizeof BYTE_ORDER_MARK;
    }
    return block_pos < block_end || !draft_ended;
}

}  // namespace

void start_draft(std::FILE* draft)
{
    if (block == nullptr) {
        block = static_cast<unsigned char*>(working_memory(READ_BLOCK_SIZE));
        if (block == nullptr)
            fail(MSG_NO_LINE_BUFFER);
    }
    draft_file = draft;
    std::setvbuf(draft, nullptr, _IONBF, 0);
    block_pos = block_end = 0;
    draft_ended = false;
    at_start = true;
    lines_read = 0;
}

bool read_draft_line(DraftLine* line, const char* path)
{
    std::size_t length = 0;
    bool cut = false;
    bool gathered = false;
    bool ended_by_lf = false;
    for (;;) {
        if (block_pos == block_end && !fill_block(path)) {
            // The end of the draft: a last line without a line end, or none.
            if (length == 0 && !gathered)
                return false;
            break;
        }
        const unsigned char* next = block + block_pos;
        std::size_t span = block_end - block_pos;
        const void* lf = std::memchr(next, '\n', span);
        std::size_t taken = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - next) : span;
        if (lf != nullptr && !gathered) {
            // The whole line lies in the block: no copy.
            line->text = next;
            length = taken;
            block_pos += taken + 1;
            ++lines_read;
            if (length > DRAFT_LINE_HELD) {
                length = DRAFT_LINE_HELD;
                cut = true;
            } else if (length > 0 && next[length - 1] == '\r') {
                --length;
            }
            line->length = length;
            line->cut = cut;
            line->number = lines_read;
            return true;
        }
        gathered = true;
        std::size_t room = DRAFT_LINE_HELD - length;
        // One byte past what is held shows whether a CR ended the line.
        std::size_t kept = taken < room ? taken : room;
        std::memcpy(held + length, next, kept);
        length += kept;
        if (taken > room)
            cut = true;
        block_pos += taken;
        if (lf != nullptr) {
            ++block_pos;
            ended_by_lf = true;
            break;
        }
    }
    ++lines_read;
    // A CR before the LF belongs to the line end; before the end of the file
    // it is a byte of the line.
    if (ended_by_lf && !cut && length > 0 && held[length - 1] == '\r')
        --length;
    line->text = held;
    line->length = length;
    line->cut = cut;
    line->number = lines_read;
    return true;
}
