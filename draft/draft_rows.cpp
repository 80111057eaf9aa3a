#include "draft/draft_rows.h"

#include <cstring>

#include "common/messages.h"
#include "draft/draft_file.h"
#include "rows/row_partition.h"

namespace {

constexpr std::size_t HELD_LINES_MAX = static_cast<std::size_t>(LARGEST_DICTIONARY / SHORTEST_ENTRY_LINE) + 1;
// The slots of the search for duplicates: a power of two, more than twice
// HELD_LINES_MAX, so that searches are short. Only as many are used as
// twice the lines held need, the first FIRST_SLOTS at the start, so that a
// small draft's search stays in the processor's cache.
constexpr std::size_t DUPLICATE_SLOTS = 1u << 18;
constexpr std::size_t FIRST_SLOTS = 1u << 14;
static_assert(DUPLICATE_SLOTS >= 2 * HELD_LINES_MAX, "room for every held line");
constexpr std::uint32_t NONE = 0xFFFFFFFF;

// What the rows hold. The sizes count every line with a row, sound or not.
std::int64_t row_total[ROW_COUNT];
std::int64_t row_lines[ROW_COUNT];
// The first line that takes the row beyond ROW_SIZE_LIMIT and beyond
// RECORD_SIZE_MAX.
std::int64_t first_beyond_limit[ROW_COUNT];
std::int64_t first_beyond_record[ROW_COUNT];

constexpr std::size_t HELD_SLACK = 8;
std::size_t held_size = 0;
std::size_t held_lines = 0;
bool held_all = true;

// A run: held lines of one row that follow one another in the draft, each
// line's number one more than the one before. A draft kept in any order of
// rows has few; the dictionary is written a run at a time.
struct HeldRun {
    std::uint32_t start;
    std::uint32_t end;
    std::int64_t first_line;
    std::uint32_t lines;
    // The next run of the same row, or NONE.
    std::uint32_t next;
    int row;
};
std::size_t run_count = 0;
std::uint32_t row_first_run[ROW_COUNT];
std::uint32_t row_last_run[ROW_COUNT];

std::size_t slots_used = FIRST_SLOTS;

// The tables that grow with the draft, in working memory: touched only as
// far as they are used.
struct Tables {
    // The sound lines, converted, each with its CR LF, one after the other
    // in the draft's order; memcmp may read past the last, into the slack.
    unsigned char held_bytes[LARGEST_DICTIONARY + HELD_SLACK];
    // Each slot: 1 + where a held line starts, or 0; slots_used of them.
    std::uint32_t duplicate_slots[DUPLICATE_SLOTS];
    HeldRun runs[HELD_LINES_MAX];
};
Tables* tables = nullptr;
unsigned char* held_bytes = nullptr;
std::uint32_t* duplicate_slots = nullptr;
HeldRun* runs = nullptr;

// A hash of the bytes, eight at a time.
std::uint64_t hash_of(const unsigned char* bytes, std::size_t size)
{
    constexpr std::uint64_t MIX = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * MIX;
        hash ^= hash >> 29;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, bytes + i, size - i);
    hash = (hash ^ rest) * MIX;
    return hash ^ hash >> 29;
}

// The slot of a hash among the slots used.
std::size_t slot_of(std::uint64_t hash)
{
    return static_cast<std::size_t>(hash) & (slots_used - 1);
}

// The size, CR LF included, of the held line that starts at start: up to
// the first LF, which only a line end holds.
std::size_t held_line_size(std::size_t start)
{
    const void* lf = std::memchr(held_bytes + start, '\n', held_size - start);
    return static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - held_bytes) + 1 - start;
}

// Uses twice as many slots, and puts every held line's in them again.
void double_slots()
{
    slots_used *= 2;
    std::memset(duplicate_slots, 0, slots_used * sizeof duplicate_slots[0]);
    for (std::size_t start = 0; start < held_size;) {
        std::size_t size = held_line_size(start);
        std::size_t slot = slot_of(hash_of(held_bytes + start, size));
        while (duplicate_slots[slot] != 0)
            slot = (slot + 1) & (slots_used - 1);
        duplicate_slots[slot] = static_cast<std::uint32_t>(start) + 1;
        start += size;
    }
}

// The draft line number of the held line that starts at start: its run's
// first, and one for each line before it in the run.
std::int64_t line_number_at(std::size_t start)
{
    std::size_t low = 0;
    std::size_t high = run_count;
    while (high - low > 1) {
        std::size_t middle = (low + high) / 2;
        if (runs[middle].start <= start)
            low = middle;
        else
            high = middle;
    }
    std::int64_t line = runs[low].first_line;
    for (std::size_t at = runs[low].start; at < start; ++at)
        line += held_bytes[at] == '\n' ? 1 : 0;
    return line;
}

}  // namespace

void start_draft_rows()
{
    if (tables == nullptr) {
        tables = static_cast<Tables*>(working_memory(sizeof(Tables)));
        if (tables == nullptr)
            fail(MSG_NO_LINE_BUFFER);
        held_bytes = tables->held_bytes;
        duplicate_slots = tables->duplicate_slots;
        runs = tables->runs;
    }
    for (int i = 0; i < ROW_COUNT; ++i) {
        row_total[i] = row_lines[i] = 0;
        first_beyond_limit[i] = first_beyond_record[i] = 0;
        row_first_run[i] = row_last_run[i] = NONE;
    }
    held_size = held_lines = run_count = 0;
    held_all = true;
    slots_used = FIRST_SLOTS;
    std::memset(duplicate_slots, 0, FIRST_SLOTS * sizeof duplicate_slots[0]);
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
    if (!held_all || held_size + size > LARGEST_DICTIONARY) {
        held_all = false;
        return 0;
    }
    if (2 * (held_lines + 1) > slots_used)
        double_slots();
    std::size_t slot = slot_of(hash_of(bytes, size));
    std::int64_t first = 0;
    for (; duplicate_slots[slot] != 0; slot = (slot + 1) & (slots_used - 1)) {
        // A held line with the same bytes, CR LF included, is the same line:
        // no held line holds an LF before its end.
        std::size_t other = duplicate_slots[slot] - 1;
        if (std::memcmp(held_bytes + other, bytes, size) == 0) {
            first = line_number_at(other);
            break;
        }
    }
    // Held all the same: the dictionary holds the line twice, as the draft
    // does.
    std::size_t start = held_size;
    std::memcpy(held_bytes + start, bytes, size);
    held_size += size;
    ++held_lines;
    HeldRun* last = run_count > 0 ? &runs[run_count - 1] : nullptr;
    if (last != nullptr && last->row == row && last->first_line + last->lines == line) {
        last->end = static_cast<std::uint32_t>(held_size);
        ++last->lines;
    } else {
        std::uint32_t index = static_cast<std::uint32_t>(run_count++);
        runs[index] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(held_size), line, 1, NONE, row};
        if (row_first_run[row] == NONE)
            row_first_run[row] = index;
        else
            runs[row_last_run[row]].next = index;
        row_last_run[row] = index;
    }
    if (first == 0)
        duplicate_slots[slot] = static_cast<std::uint32_t>(start) + 1;
    return first;
}

std::int64_t held_line_count()
{
    return static_cast<std::int64_t>(held_lines);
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

bool write_dictionary(std::FILE* file)
{
    // Each run is written from where it is held, as many at a time as
    // PIECES holds.
    constexpr std::size_t PIECES = 256;
    Piece pieces[PIECES];
    std::size_t count = 0;
    bool written = true;
    for (int row = 0; row < ROW_COUNT; ++row)
        for (std::uint32_t i = row_first_run[row]; i != NONE; i = runs[i].next) {
            if (count == PIECES) {
                written = write_pieces(file, pieces, count) && written;
                count = 0;
            }
            pieces[count++] = {held_bytes + runs[i].start, runs[i].end - runs[i].start};
        }
    return write_pieces(file, pieces, count) && written;
}
