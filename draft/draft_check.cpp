#include "draft/draft_check.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "draft/convert.h"
#include "draft/draft_form.h"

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

// What the first reading learns that the second tells: which lines have
// faults of their own (to be checked again for them), and which repeat an
// earlier line. (Where rows grow past their limits, check_row_sizes tells.)
struct FirstReading {
    std::vector<bool> faulty;
    // The lines that repeat an earlier one, in the draft's order, each with
    // the number of the first.
    std::vector<std::pair<std::int64_t, std::int64_t>> duplicates;
};

// Checks one line through checks, and counts it towards its row and among
// the held lines; notes in first what the second reading needs of it.
LineVerdict read_first(const DraftLine& line, const LineChecks& checks, FirstReading* first)
{
    LineVerdict verdict = checks.check(checks.context, line);
    if (verdict.row >= 0)
        count_row_line(verdict.row, verdict.size, line.number);
    first->faulty.push_back(line_fault_count > 0);
    if (verdict.sound) {
        std::int64_t earlier = hold_sound_line(verdict.row, converted_line, static_cast<std::size_t>(verdict.size),
                                               line.number);
        if (earlier != 0) {
            add_line_fault(FAULT_DUPLICATE, 0).line = earlier;
            first->duplicates.push_back({line.number, earlier});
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
    const LineChecks afresh{check_afresh, nullptr};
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
    // the lines with faults of their own are checked again.
    FirstReading first;
    std::int64_t good_lines = 0;
    std::int64_t bad_lines = 0;
    DraftLines lines = lines_of(text, size);
    DraftLine line{};
    while (next_draft_line(&lines, &line)) {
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
    lines = lines_of(text, size);
    while (next_draft_line(&lines, &line)) {
        clear_line_faults();
        if (first.faulty[static_cast<std::size_t>(line.number - 1)])
            lines_checked.check(lines_checked.context, line);
        for (; next_crossing < crossings.size() && crossings[next_crossing].first == line.number; ++next_crossing)
            add_row_faults(crossings[next_crossing].second, row_faults[crossings[next_crossing].second]);
        if (next_duplicate < first.duplicates.size() && first.duplicates[next_duplicate].first == line.number)
            add_line_fault(FAULT_DUPLICATE, 0).line = first.duplicates[next_duplicate++].second;
        hand_over(*sink, line);
    }
    return DRAFT_CHECKED;
}
