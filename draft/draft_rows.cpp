#include "draft/draft_rows.h"

#include <cstring>

#include "rows/row_partition.h"

namespace {

constexpr std::size_t HELD_LINES_MAX = static_cast<std::size_t>(LARGEST_DICTIONARY / SHORTEST_ENTRY_LINE) + 1;
// A power of two, more than twice HELD_LINES_MAX, so that searches are short.
constexpr std::size_t DUPLICATE_SLOTS = 1u << 18;
static_assert(DUPLICATE_SLOTS >= 2 * HELD_LINES_MAX, "room for every held line");

struct HeldLine {
    std::uint32_t start;
    std::uint32_t size;
    std::int64_t line;
    // The next held line of the same row, or NONE.
    std::uint32_t next;
};
constexpr std::uint32_t NONE = 0xFFFFFFFF;

// What the rows hold. The sizes count every line with a row, sound or not.
std::int64_t row_total[ROW_COUNT];
std::int64_t row_lines[ROW_COUNT];
// The first line that takes the row beyond ROW_SIZE_LIMIT and beyond
// RECORD_SIZE_MAX.
std::int64_t first_beyond_limit[ROW_COUNT];
std::int64_t first_beyond_record[ROW_COUNT];

unsigned char held_bytes[LARGEST_DICTIONARY];
std::size_t held_size = 0;
HeldLine held[HELD_LINES_MAX];
std::size_t held_count = 0;
bool held_all = true;
std::uint32_t row_first[ROW_COUNT];
std::uint32_t row_last[ROW_COUNT];
// Each slot: 1 + the index of a held line, or 0.
std::uint32_t duplicate_slots[DUPLICATE_SLOTS];
bool slots_used = false;

unsigned char dictionary[LARGEST_DICTIONARY];

std::uint64_t hash_of(const unsigned char* bytes, std::size_t size)
{
    // FNV-1a.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
    return hash;
}

}  // namespace

void start_draft_rows()
{
    for (int i = 0; i < ROW_COUNT; ++i) {
        row_total[i] = row_lines[i] = 0;
        first_beyond_limit[i] = first_beyond_record[i] = 0;
        row_first[i] = row_last[i] = NONE;
    }
    held_size = held_count = 0;
    held_all = true;
    if (slots_used)
        std::memset(duplicate_slots, 0, sizeof duplicate_slots);
    slots_used = false;
}

std::int64_t count_row_line(int row, std::int64_t size, std::int64_t line)
{
    row_total[row] += size;
    row_lines[row] += 1;
    if (row_total[row] > ROW_SIZE_LIMIT && first_beyond_limit[row] == 0)
        first_beyond_limit[row] = line;
    if (row_total[row] > RECORD_SIZE_MAX && first_beyond_record[row] == 0)
        first_beyond_record[row] = line;
    return row_total[row];
}

std::int64_t hold_sound_line(int row, const unsigned char* bytes, std::size_t size, std::int64_t line)
{
    if (!held_all || held_size + size > sizeof held_bytes || held_count == HELD_LINES_MAX) {
        held_all = false;
        return 0;
    }
    slots_used = true;
    std::size_t slot = static_cast<std::size_t>(hash_of(bytes, size)) & (DUPLICATE_SLOTS - 1);
    std::int64_t first = 0;
    for (; duplicate_slots[slot] != 0; slot = (slot + 1) & (DUPLICATE_SLOTS - 1)) {
        const HeldLine& other = held[duplicate_slots[slot] - 1];
        if (other.size == size && std::memcmp(held_bytes + other.start, bytes, size) == 0) {
            first = other.line;
            break;
        }
    }
    // Held all the same: the dictionary holds the line twice, as the draft
    // does.
    std::uint32_t index = static_cast<std::uint32_t>(held_count++);
    held[index] = {static_cast<std::uint32_t>(held_size), static_cast<std::uint32_t>(size), line, NONE};
    std::memcpy(held_bytes + held_size, bytes, size);
    held_size += size;
    if (row_first[row] == NONE)
        row_first[row] = index;
    else
        held[row_last[row]].next = index;
    row_last[row] = index;
    if (first == 0)
        duplicate_slots[slot] = index + 1;
    return first;
}

std::int64_t held_line_count()
{
    return static_cast<std::int64_t>(held_count);
}

int check_row_sizes(RowFault faults[ROW_COUNT])
{
    start_run_state();
    int found = 0;
    auto record = [&](const RowStep& step) {
        std::int64_t line = step.limit == ROW_SIZE_LIMIT ? first_beyond_limit[current_row]
                                                         : first_beyond_record[current_row];
        faults[current_row] = {step.size, step.limit, line};
        ++found;
    };
    for (int i = 0; i < ROW_COUNT; ++i)
        faults[i] = {0, 0, 0};
    std::int64_t offset = 0;
    for (int row = 0; row < ROW_COUNT; ++row) {
        if (row_lines[row] == 0)
            continue;
        line_offset = offset;
        RowStep step = assign_row(row);
        if (step.outcome == ROW_TOO_LARGE) {
            record(step);
            // Closed where it stands: the next row starts here.
            row_start[current_row] = line_offset;
            assign_row(row);
        }
        offset += row_total[row];
    }
    line_offset = offset;
    RowStep step = finish_rows();
    if (step.outcome == ROW_TOO_LARGE)
        record(step);
    return found;
}

const unsigned char* dictionary_bytes(std::size_t* size)
{
    std::size_t at = 0;
    for (int row = 0; row < ROW_COUNT; ++row)
        for (std::uint32_t i = row_first[row]; i != NONE; i = held[i].next) {
            std::memcpy(dictionary + at, held_bytes + held[i].start, held[i].size);
            at += held[i].size;
        }
    *size = at;
    return dictionary;
}
