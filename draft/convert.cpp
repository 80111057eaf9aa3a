#include "draft/convert.h"

#include <cstring>

#include "common/byte_words.h"
#include "draft/line_faults.h"
#include "encoding/cp932.h"
#include "encoding/utf8.h"

unsigned char converted_line[CONVERTED_HELD];
std::size_t converted_length = 0;
std::uint32_t converted_from[CONVERTED_HELD];

namespace {

constexpr unsigned char STAND_IN = '?';
constexpr unsigned char END_OF_FILE_MARK = 0x1A;

// The length of the run at text that is plain ASCII, 0x20 to 0x7E and the
// controls but zero and 0x1A, which converts to itself: found eight bytes at
// a time, since most of a draft is such runs.
std::size_t plain_run(const unsigned char* text, std::size_t length)
{
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = load_word(text + i);
        std::uint64_t marks = high_bytes(word) | zero_bytes(word) | bytes_equal(word, END_OF_FILE_MARK);
        if (marks != 0)
            return i + first_marked(marks);
    }
    for (; i < length; ++i)
        if (text[i] >= 0x80 || text[i] == 0 || text[i] == END_OF_FILE_MARK)
            break;
    return i;
}

}  // namespace

Conversion convert_line(const DraftLine& line, bool map)
{
    const unsigned char* text = line.text;
    std::size_t length = line.length;
    std::size_t out = 0;
    Conversion met{false, false, false};
    for (std::size_t i = 0; i < length;) {
        std::size_t run = plain_run(text + i, length - i);
        if (run > 0) {
            std::memcpy(converted_line + out, text + i, run);
            if (map)
                for (std::size_t k = 0; k < run; ++k)
                    converted_from[out + k] = static_cast<std::uint32_t>(i + k);
            out += run;
            i += run;
            continue;
        }
        std::size_t start = i;
        met.non_ascii = met.non_ascii || text[i] >= 0x80;
        char32_t c = 0;
        std::size_t read = 0;
        bool character = next_character(text + i, length - i, &c, &read);
        i += read;
        int bytes = 0;
        if (!character) {
            add_line_fault(FAULT_NOT_UTF8, start).end = i;
            met.not_utf8 = true;
        } else {
            if (c == 0) {
                add_line_fault(FAULT_ZERO_BYTE, start);
            } else if (c == END_OF_FILE_MARK) {
                add_line_fault(FAULT_END_MARK, start);
            } else {
                bytes = encode_cp932(c, converted_line + out);
                if (bytes == 0)
                    add_line_fault(FAULT_NO_CP932, start).value = static_cast<std::int64_t>(c);
            }
        }
        if (bytes == 0) {
            met.faults = true;
            // Before the start of the line it most likely stands for nothing:
            // a stray mark or space before the ":", to be deleted.
            if (out == 0)
                continue;
            converted_line[out] = STAND_IN;
            bytes = 1;
        }
        if (map)
            for (int k = 0; k < bytes; ++k)
                converted_from[out + static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(start);
        out += static_cast<std::size_t>(bytes);
    }
    converted_length = out;
    converted_line[out] = '\r';
    converted_line[out + 1] = '\n';
    converted_line[out + 2] = '\0';
    if (map)
        for (std::size_t k = out; k < out + 3; ++k)
            converted_from[k] = static_cast<std::uint32_t>(length);
    return met;
}
