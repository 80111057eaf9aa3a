#include "draft/draft_rows.h"

#include <cstring>

#include "common/byte_words.h"
#include "draft/working_memory.h"
#include "replace/replace.h"
#include "rows/row_partition.h"

namespace {

// The slots of the search for duplicates: a power of two, more than twice
// HELD_LINES_MOST, so that searches are short. Only as many are used as
// twice the lines held need, the first FIRST_SLOTS at the start, so that a
// small draft's search stays in the processor's cache.
constexpr std::size_t DUPLICATE_SLOTS = 1u << 18;
constexpr std::size_t FIRST_SLOTS = 1u << 14;
static_assert(DUPLICATE_SLOTS >= 2 * HELD_LINES_MOST, "room for every held line");
constexpr std::uint32_t NONE = 0xFFFFFFFF;

// How a row grows past one of its limits: the line that takes it past, and
// the lines and bytes of the row before that line.
struct Crossing {
    std::int64_t line;
    std::int64_t lines_before;
    std::int64_t bytes_before;
};

// What the rows hold. The sizes count every line with a row, sound or not.
std::int64_t row_total[ROW_COUNT];
std::int64_t row_lines[ROW_COUNT];
std::int64_t row_first_line[ROW_COUNT];
std::int64_t row_last_line[ROW_COUNT];
// Where the row grows past ROW_SIZE_LIMIT and past RECORD_SIZE_MAX.
Crossing past_limit[ROW_COUNT];
Crossing past_record[ROW_COUNT];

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

// A held line: where its bytes start, their size, and its draft line.
struct HeldLine {
    std::uint32_t start;
    std::uint32_t size;
    std::int64_t line;
};

// The tables that grow with the draft, in working memory: touched only as
// far as they are used.
struct Tables {
    // The sound lines, converted, each with its CR LF, one after the other
    // in the draft's order; memcmp may read past the last, into the slack.
    unsigned char held_bytes[LARGEST_DICTIONARY + HELD_SLACK];
    // Each slot: 1 + the number of a held line, or 0; slots_used of them.
    std::uint32_t duplicate_slots[DUPLICATE_SLOTS];
    HeldLine held[HELD_LINES_MOST];
    HeldRun runs[HELD_LINES_MOST];
};
Tables* tables = nullptr;

// A hash of a line's bytes.
std::uint64_t hash_of(const unsigned char* bytes, std::size_t size)
{
    return hash_bytes(bytes, size, size);
}

// The slot of a hash among the slots used.
std::size_t slot_of(std::uint64_t hash)
{
    return static_cast<std::size_t>(hash) & (slots_used - 1);
}

// Uses twice as many slots, and puts every held line that is not a
// duplicate in them again, in the draft's order, so that each slot still
// names the first of its bytes.
void double_slots()
{
    slots_used *= 2;
    std::uint32_t* slots = tables->duplicate_slots;
    std::memset(slots, 0, slots_used * sizeof slots[0]);
    for (std::size_t i = 0; i < held_lines; ++i) {
        const HeldLine& held = tables->held[i];
        const unsigned char* bytes = tables->held_bytes + held.start;
        std::size_t slot = slot_of(hash_of(bytes, held.size));
        bool duplicate = false;
        for (; slots[slot] != 0; slot = (slot + 1) & (slots_used - 1)) {
            const HeldLine& other = tables->held[slots[slot] - 1];
            if (other.size == held.size && std::memcmp(tables->held_bytes + other.start, bytes, held.size) == 0) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate)
            slots[slot] = static_cast<std::uint32_t>(i) + 1;
    }
}

// Notes where a row of total bytes, grown by a line of size, first passes
// limit.
void note_crossing(Crossing& crossing, std::int64_t limit, std::int64_t total, std::int64_t size, std::int64_t lines,
                   std::int64_t line)
{
    if (total > limit && crossing.line == 0)
        crossing = {line, lines - 1, total - size};
}

}  // namespace

bool start_draft_rows()
{
    if (tables == nullptr) {
        tables = static_cast<Tables*>(working_memory(sizeof(Tables)));
        if (tables == nullptr)
            return false;
    }
    for (int i = 0; i < ROW_COUNT; ++i) {
        row_total[i] = row_lines[i] = row_first_line[i] = row_last_line[i] = 0;
        past_limit[i] = past_record[i] = Crossing{0, 0, 0};
        row_first_run[i] = row_last_run[i] = NONE;
    }
    held_size = held_lines = run_count = 0;
    held_all = true;
    slots_used = FIRST_SLOTS;
    std::memset(tables->duplicate_slots, 0, FIRST_SLOTS * sizeof tables->duplicate_slots[0]);
    return true;
}

std::int64_t count_row_line(int row, std::int64_t size, std::int64_t line)
{
    row_total[row] += size;
    row_lines[row] += 1;
    if (row_first_line[row] == 0)
        row_first_line[row] = line;
    row_last_line[row] = line;
    note_crossing(past_limit[row], ROW_SIZE_LIMIT, row_total[row], size, row_lines[row], line);
    note_crossing(past_record[row], RECORD_SIZE_MAX, row_total[row], size, row_lines[row], line);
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
    std::uint32_t* slots = tables->duplicate_slots;
    std::size_t slot = slot_of(hash_of(bytes, size));
    std::int64_t first = 0;
    for (; slots[slot] != 0; slot = (slot + 1) & (slots_used - 1)) {
        const HeldLine& other = tables->held[slots[slot] - 1];
        if (other.size == size && std::memcmp(tables->held_bytes + other.start, bytes, size) == 0) {
            first = other.line;
            break;
        }
    }
    // Held all the same: the dictionary holds the line twice, as the draft
    // does.
    std::size_t start = held_size;
    std::memcpy(tables->held_bytes + start, bytes, size);
    held_size += size;
    tables->held[held_lines] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size), line};
    ++held_lines;
    if (first == 0)
        slots[slot] = static_cast<std::uint32_t>(held_lines);
    HeldRun* runs = tables->runs;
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
    return first;
}

bool room_for_sound_line(std::size_t size)
{
    if (!held_all || held_size + size > LARGEST_DICTIONARY) {
        held_all = false;
        return false;
    }
    held_size += size;
    return true;
}

int check_row_sizes(RowFault faults[ROW_COUNT], RowFill fill[ROW_COUNT])
{
    reset_scan_state();
    int found = 0;
    auto record = [&](const RowStep& step) {
        int row = current_row;
        const Crossing& crossing = step.limit == ROW_SIZE_LIMIT ? past_limit[row] : past_record[row];
        faults[row] = {step.size,
                       step.limit,
                       crossing.line,
                       row_lines[row] - crossing.lines_before,
                       row_total[row] - crossing.bytes_before,
                       row_last_line[row]};
        ++found;
    };
    int last_row = -1;
    for (int i = 0; i < ROW_COUNT; ++i) {
        faults[i] = RowFault{};
        fill[i] = {row_lines[i], row_total[i], ROW_SIZE_LIMIT, row_first_line[i], row_last_line[i]};
        if (row_lines[i] > 0)
            last_row = i;
    }
    if (last_row >= 0)
        fill[last_row].limit = RECORD_SIZE_MAX;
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
        for (std::uint32_t i = row_first_run[row]; i != NONE; i = tables->runs[i].next) {
            if (count == PIECES) {
                written = write_pieces(file, pieces, count) && written;
                count = 0;
            }
            const HeldRun& run = tables->runs[i];
            pieces[count++] = {tables->held_bytes + run.start, run.end - run.start};
        }
    return write_pieces(file, pieces, count) && written;
}
