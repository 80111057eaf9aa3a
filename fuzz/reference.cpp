/*
 * Models the dictionary check as plain, byte-at-a-time code. reference_run reads lines ending in
 * CR LF and stops at the end of the input or a 0x1A byte. It checks each line's shape, then its
 * row key and the order of rows, keeping each row's starting offset. A fault returns at once with
 * the messages printed so far and status 0. A dictionary that passes gets status 71, six index
 * bytes per row, and the listing and confirmation in output.
 */
#include "fuzz/reference.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "rows/index_file.h"
#include "rows/row_table.h"

namespace {

void print(std::string& out, const char* format, ...)
{
    char text[2 * LINE_BUFFER_SIZE + 256];
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out.append(text, static_cast<std::size_t>(n));
}

// A linear search over row_keys, apart from the tool's find_row; -1 when no key matches.
int reference_find_row(const char* key)
{
    for (int i = 0; i < ROW_COUNT; ++i)
        if (std::strcmp(row_keys[i], key) == 0)
            return i;
    return -1;
}

}  // namespace

ReferenceOutcome reference_run(const std::uint8_t* data, std::size_t size)
{
    ReferenceOutcome r;
    std::string& out = r.output;
    char line[LINE_BUFFER_SIZE];
    std::int64_t offset = 0;
    std::int64_t number = 0;
    int current = 0;
    std::int64_t start[ROW_COUNT] = {};
    std::size_t pos = 0;

    // Prints the banner, the line's number and text and the reason, then yields the outcome, so
    // each caller ends the run by returning it.
    auto report = [&](const char* reason, const char* arg) {
        print(out, MSG_FORMAT_BANNER);
        print(out, MSG_LINE, static_cast<long long>(number), line);
        print(out, reason, arg);
        return r;
    };

    for (;;) {
        // One line, a byte at a time.
        int length = 0;
        line[0] = '\0';
        bool ended = false;
        for (;;) {
            // Bytes left without a CR LF are a fault; nothing left ends the input.
            if (pos >= size) {
                if (length > 0)
                    return report(REASON_NO_LINE_END, nullptr);
                ended = true;
                break;
            }
            char c = static_cast<char>(data[pos++]);
            // 0x1A ends the input even partway through a line, dropping what was read of it.
            if (c == '\x1A') {
                ended = true;
                break;
            }
            // Room is needed for the byte and the zero kept after it.
            if (length + 2 > LINE_BUFFER_SIZE)
                return report(REASON_OVERFLOW, nullptr);
            line[length] = c;
            line[length + 1] = '\0';
            // For "ab\r\n" the loop stops with length 3, counting the CR but not the LF.
            if (c == '\n' && length > 0 && line[length - 1] == '\r')
                break;
            ++length;
        }
        if (ended)
            break;

        // The checks, with the string searches that stop at a zero byte.
        if (std::strchr(line, '\t') != nullptr)
            return report(REASON_TAB, nullptr);
        if (line[0] != ':')
            return report(REASON_START_MARK, nullptr);
        if (std::strchr(line + 1, ':') != nullptr)
            return report(REASON_COLON, nullptr);
        const char* slash = std::strchr(line, '/');
        if (slash == nullptr || slash[-1] != ';')
            return report(REASON_HEADER_END, nullptr);
        if (std::strchr(std::strchr(line, ';') + 1, ';') != nullptr)
            return report(REASON_TWO_SEMICOLONS, nullptr);
        if (std::strstr(line, "//") != nullptr)
            return report(REASON_EMPTY_ITEM, nullptr);
        // The byte before the CR: every line must end in "/\r\n".
        if (line[length - 2] != '/')
            return report(REASON_CLOSING_SLASH, nullptr);
        const char key[ROW_KEY_SIZE] = {line[1], line[2], '\0'};
        int row = reference_find_row(key);
        if (row < 0)
            return report(REASON_UNKNOWN_KEY, key);

        // The order of rows.
        if (row < current) {
            print(out, MSG_ORDER_BANNER);
            print(out, MSG_LINE, static_cast<long long>(number), line);
            return r;
        }
        // On reaching a later row, the finished row's size is checked, and any rows passed over
        // are reported empty, starting here.
        if (row > current) {
            std::int64_t bytes = offset - start[current];
            if (bytes > ROW_SIZE_LIMIT) {
                print(out, MSG_ROW_OVERFLOW, row_keys[current], static_cast<long long>(bytes - ROW_SIZE_LIMIT));
                return r;
            }
            for (int j = current + 1; j < row; ++j) {
                print(out, MSG_ROW_EMPTY, row_keys[j]);
                start[j] = offset;
            }
            start[row] = offset;
            current = row;
        }
        // The + 1 counts the LF, so offset is where the next line starts.
        offset += length + 1;
        ++number;
    }

    // The last row is held to RECORD_SIZE_MAX rather than ROW_SIZE_LIMIT.
    std::int64_t last = offset - start[current];
    if (last > RECORD_SIZE_MAX) {
        print(out, MSG_ROW_OVERFLOW, row_keys[current], static_cast<long long>(last - RECORD_SIZE_MAX));
        return r;
    }
    for (int j = current + 1; j < ROW_COUNT; ++j) {
        start[j] = offset;
        print(out, MSG_ROW_EMPTY, row_keys[j]);
    }

    r.status = 71;
    r.index_written = true;
    for (int i = 0; i < ROW_COUNT; ++i) {
        // A row's size is the distance to the next row's start, or to the end for the last.
        std::int64_t bytes = (i + 1 < ROW_COUNT ? start[i + 1] : offset) - start[i];
        // Four bytes of start, then two of size, lowest first: a start of 300 gives 2C 01 00 00.
        for (int b = 0; b < 4; ++b)
            r.index += static_cast<char>(static_cast<std::uint32_t>(start[i]) >> (8 * b));
        for (int b = 0; b < 2; ++b)
            r.index += static_cast<char>(static_cast<std::uint32_t>(bytes) >> (8 * b));
        print(out, MSG_LISTING_ROW, row_keys[i], static_cast<long long>(start[i]), static_cast<long long>(bytes));
    }
    print(out, MSG_LISTING_END);
    print(out, "%s", MSG_CONFIRMATION);
    return r;
}
