#include "draft/draft_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "draft/convert.h"
#include "draft/draft_form.h"
#include "draft/draft_text.h"

namespace {

// The draft line that a fault of the whole draft is told at: its first.
constexpr DraftLine FIRST_LINE = {nullptr, 0, false, 1, 0};

// Hands the line's faults (line_faults) over, in the order of their place,
// at most LINE_FAULTS_TOLD of them and a note of the rest.
void hand_over(const FaultSink& sink, const DraftLine& line)
{
    if (line_fault_count == 0)
        return;
    sort_line_faults();
    if (line_fault_count > LINE_FAULTS_TOLD) {
        std::size_t more = line_fault_count - LINE_FAULTS_TOLD;
        std::size_t at = line_faults[LINE_FAULTS_TOLD].at;
        line_fault_count = LINE_FAULTS_TOLD;
        add_line_fault(FAULT_MORE_IN_LINE, at).value = static_cast<std::int64_t>(more);
    }
    sink.take(sink.context, line, line_faults, line_fault_count);
}

// Counts the faults in line_faults into tally.
void count_faults(DraftTally* tally)
{
    for (std::size_t i = 0; i < line_fault_count; ++i) {
        Severity severity = severity_of(line_faults[i].kind);
        tally->errors += severity == SEVERITY_ERROR;
        tally->warnings += severity == SEVERITY_WARNING;
    }
}

// The one fault of a draft as a whole.
void tell_draft_fault(const FaultSink* sink, FaultKind kind, std::int64_t value, DraftTally* tally)
{
    clear_line_faults();
    add_line_fault(kind, 0).value = value;
    count_faults(tally);
    if (sink != nullptr)
        hand_over(*sink, FIRST_LINE);
}

constexpr std::int64_t NO_LINE = INT64_MAX;

// The lines of a text: found in it one after another, or taken from their
// starts where the caller has them.
struct LineSource {
    const unsigned char* text;
    std::size_t size;
    DraftLines lines;
    const std::size_t* starts;
    std::size_t start_count;
};

LineSource source_of(const unsigned char* text, std::size_t size, const LineChecks& checks)
{
    return LineSource{text, size, lines_of(text, size), checks.starts, checks.start_count};
}

// The line numbered number, which follows the one given last; false past
// the last line.
bool line_numbered(LineSource& source, std::int64_t number, DraftLine* line)
{
    if (source.starts != nullptr)
        return draft_line_from_starts(source.text, source.size, source.starts, source.start_count, number, line);
    while (next_draft_line(&source.lines, line))
        if (line->number == number)
            return true;
    return false;
}

// A bit for each line, by its number: bit 0 of the first word is line 1.
using LineBits = std::vector<std::uint64_t>;

void mark_line(LineBits& bits, std::int64_t line)
{
    auto bit = static_cast<std::size_t>(line - 1);
    if (bit / 64 >= bits.size())
        bits.resize(bit / 64 + 1);
    bits[bit / 64] |= std::uint64_t{1} << bit % 64;
}

bool is_marked(const LineBits& bits, std::int64_t line)
{
    auto bit = static_cast<std::size_t>(line - 1);
    return bit / 64 < bits.size() && (bits[bit / 64] >> bit % 64 & 1) != 0;
}

// The first marked line from line on, or NO_LINE.
std::int64_t next_marked(const LineBits& bits, std::int64_t line)
{
    auto bit = static_cast<std::size_t>(line - 1);
    std::size_t word = bit / 64;
    if (word >= bits.size())
        return NO_LINE;
    std::uint64_t marks = bits[word] & ~std::uint64_t{0} << bit % 64;
    while (marks == 0) {
        if (++word == bits.size())
            return NO_LINE;
        marks = bits[word];
    }
    return static_cast<std::int64_t>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(marks))) + 1;
}

// A line that repeats an earlier one, and the number of the first. Four
// bytes each hold any line's number, a draft being read up to
// DRAFT_SIZE_LIMIT bytes: a draft of many duplicates touches half the
// memory.
struct Duplicate {
    std::uint32_t line;
    std::uint32_t first;
};
static_assert(DRAFT_SIZE_LIMIT < UINT32_MAX, "a line's number in four bytes");

// What the first reading learns that the second tells: which lines have
// faults of their own (to be checked again for them), and which repeat an
// earlier line, in the draft's order. (Where rows grow past their limits,
// check_row_sizes tells.)
struct FirstReading {
    LineBits faulty;
    std::vector<Duplicate> duplicates;
};

// Checks one line through checks, and counts it towards its row and among
// the held lines; notes in first what the second reading needs of it.
LineVerdict read_first(const DraftLine& line, const LineChecks& checks, FirstReading* first)
{
    LineVerdict verdict = checks.check(checks.context, line);
    if (verdict.row >= 0)
        count_row_line(verdict.row, verdict.size, line.number);
    if (line_fault_count > 0)
        mark_line(first->faulty, line.number);
    if (verdict.sound) {
        auto size = static_cast<std::size_t>(verdict.size);
        std::int64_t earlier = 0;
        if (checks.first_alike == nullptr)
            earlier = hold_sound_line(verdict.row, converted_line, size, line.number);
        else if (room_for_sound_line(size))
            earlier = checks.first_alike(checks.context, line.number);
        if (earlier != 0) {
            add_line_fault(FAULT_DUPLICATE, 0).line = earlier;
            first->duplicates.push_back({static_cast<std::uint32_t>(line.number), static_cast<std::uint32_t>(earlier)});
        }
    }
    return verdict;
}

// Adds to line_faults the row too large at the line that takes it past its
// limit, and the note of what lies beyond.
void add_row_faults(int row, const RowFault& fault)
{
    Fault& too_large = add_line_fault(FAULT_ROW_TOO_LARGE, 0);
    too_large.row = row;
    too_large.value = fault.size;
    too_large.limit = fault.limit;
    Fault& beyond = add_line_fault(FAULT_ROW_BEYOND, 0);
    beyond.row = row;
    beyond.limit = fault.limit;
    beyond.count = fault.lines_beyond;
    beyond.value = fault.bytes_beyond;
    beyond.line = fault.last_line;
}

// Each line checked afresh.
LineVerdict check_afresh(void*, const DraftLine& line)
{
    return check_draft_line(line);
}

}  // namespace

DraftCheckResult check_draft(const unsigned char* text, std::size_t size, const FaultSink* sink, DraftTally* tally,
                             const LineChecks* checks)
{
    const LineChecks afresh{check_afresh, nullptr, nullptr, nullptr, 0};
    const LineChecks& lines_checked = checks != nullptr ? *checks : afresh;
    *tally = DraftTally{};
    DraftForm form = form_of_draft_start(text, size);
    if (form != DRAFT_UTF8) {
        tell_draft_fault(sink, FAULT_DRAFT_FORM, form, tally);
        return DRAFT_CHECKED;
    }
    if (!start_draft_rows())
        return DRAFT_NO_MEMORY;

    // Once to count the faults, find the duplicates and the rows too large;
    // a second time, when there is anything to tell, to tell every fault in
    // the draft's order, the rows too large among them at their lines: only
    // the lines with anything to tell are read again, and only those with
    // faults of their own checked again.
    FirstReading first;
    // Room for as many as can be found, taken from the system untouched, so
    // that the list never moves and only the part written costs anything.
    first.duplicates.reserve(HELD_LINES_MOST);
    std::int64_t good_lines = 0;
    std::int64_t bad_lines = 0;
    LineSource source = source_of(text, size, lines_checked);
    DraftLine line{};
    for (std::int64_t number = 1; line_numbered(source, number, &line); ++number) {
        ++tally->lines;
        LineVerdict verdict = read_first(line, lines_checked, &first);
        count_faults(tally);
        good_lines += verdict.non_ascii && !verdict.not_utf8;
        bad_lines += verdict.not_utf8;
    }
    if (is_cp932_text(text, size, good_lines, bad_lines)) {
        *tally = DraftTally{};
        tell_draft_fault(sink, FAULT_DRAFT_FORM, DRAFT_CP932, tally);
        return DRAFT_CHECKED;
    }
    RowFault row_faults[ROW_COUNT];
    tally->errors += check_row_sizes(row_faults, tally->rows);
    if (tally->lines == 0) {
        tell_draft_fault(sink, FAULT_EMPTY_DRAFT, 0, tally);
        return DRAFT_CHECKED;
    }
    if (sink == nullptr || tally->errors + tally->warnings == 0)
        return DRAFT_CHECKED;

    // The rows too large, by the line that takes each past its limit.
    std::vector<std::pair<std::int64_t, int>> crossings;
    for (int row = 0; row < ROW_COUNT; ++row)
        if (row_faults[row].limit > 0)
            crossings.push_back({row_faults[row].line, row});
    std::sort(crossings.begin(), crossings.end());
    std::size_t next_crossing = 0;
    std::size_t next_duplicate = 0;
    source = source_of(text, size, lines_checked);
    for (std::int64_t from = 1;; from = line.number + 1) {
        std::int64_t number = next_marked(first.faulty, from);
        if (next_crossing < crossings.size())
            number = std::min(number, crossings[next_crossing].first);
        if (next_duplicate < first.duplicates.size())
            number = std::min<std::int64_t>(number, first.duplicates[next_duplicate].line);
        if (number == NO_LINE || !line_numbered(source, number, &line))
            break;
        clear_line_faults();
        if (is_marked(first.faulty, number))
            lines_checked.check(lines_checked.context, line);
        for (; next_crossing < crossings.size() && crossings[next_crossing].first == number; ++next_crossing)
            add_row_faults(crossings[next_crossing].second, row_faults[crossings[next_crossing].second]);
        if (next_duplicate < first.duplicates.size() && first.duplicates[next_duplicate].line == number)
            add_line_fault(FAULT_DUPLICATE, 0).line = first.duplicates[next_duplicate++].first;
        hand_over(*sink, line);
    }
    return DRAFT_CHECKED;
}
