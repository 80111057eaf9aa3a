#include "draft/draft_input.h"

#include <cerrno>

#include "common/scan_state.h"
#include "draft/draft_text.h"

bool read_whole_draft(std::FILE* draft, std::vector<unsigned char>* text, int* error)
{
    // Read in blocks straight into the text: the stream's own buffer would
    // only copy them.
    std::setvbuf(draft, nullptr, _IONBF, 0);
    text->clear();
    constexpr std::size_t MOST = DRAFT_SIZE_LIMIT + 1;
    while (text->size() < MOST) {
        std::size_t at = text->size();
        std::size_t want = MOST - at < READ_BLOCK_SIZE ? MOST - at : READ_BLOCK_SIZE;
        text->resize(at + want);
        errno = 0;
        std::size_t got = std::fread(text->data() + at, 1, want, draft);
        text->resize(at + got);
        if (got < want) {
            if (std::ferror(draft)) {
                *error = errno;
                return false;
            }
            break;
        }
    }
    return true;
}
