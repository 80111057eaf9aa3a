#include "draft/draft_input.h"

#include <cerrno>
#include <cstring>

#include "common/scan_state.h"
#include "draft/working_memory.h"
#include "draft/draft_text.h"

namespace {

// Reads up to want bytes into at; false, with error set, on a read error.
// got receives how many came.
bool read_into(std::FILE* draft, unsigned char* at, std::size_t want, std::size_t* got, int* error)
{
    errno = 0;
    *got = std::fread(at, 1, want, draft);
    if (*got < want && std::ferror(draft)) {
        *error = errno;
        return false;
    }
    return true;
}

}  // namespace

DraftReadResult read_whole_draft(std::FILE* draft, DraftText* text, int* error)
{
    // Read in blocks straight into the text: the stream's own buffer would
    // only copy them.
    std::setvbuf(draft, nullptr, _IONBF, 0);
    static unsigned char* held = nullptr;
    if (held == nullptr)
        held = static_cast<unsigned char*>(working_memory(DRAFT_IN_WORKING_MEMORY));
    if (held == nullptr)
        return DRAFT_READ_NO_MEMORY;
    text->grown.clear();
    text->size = 0;
    // First into the working memory, all of it if it fits.
    std::size_t got = 0;
    do {
        std::size_t want = DRAFT_IN_WORKING_MEMORY - text->size;
        want = want < READ_BLOCK_SIZE ? want : READ_BLOCK_SIZE;
        if (!read_into(draft, held + text->size, want, &got, error))
            return DRAFT_READ_FAILED;
        text->size += got;
        if (got < want) {
            text->bytes = held;
            return DRAFT_READ;
        }
    } while (text->size < DRAFT_IN_WORKING_MEMORY);
    // Then on the heap, up to one byte past the limit.
    constexpr std::size_t MOST = DRAFT_SIZE_LIMIT + 1;
    text->grown.assign(held, held + text->size);
    while (text->grown.size() < MOST) {
        std::size_t at = text->grown.size();
        std::size_t want = MOST - at < READ_BLOCK_SIZE ? MOST - at : READ_BLOCK_SIZE;
        text->grown.resize(at + want);
        if (!read_into(draft, text->grown.data() + at, want, &got, error))
            return DRAFT_READ_FAILED;
        text->grown.resize(at + got);
        if (got < want)
            break;
    }
    text->bytes = text->grown.data();
    text->size = text->grown.size();
    return DRAFT_READ;
}
