#include "draft/draft_check.h"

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

// Checks one line through checks, and counts it towards its row and among
// the held lines: its faults, those that depend on the lines before it
// among them, are left in line_faults. row_faults: the rows found too
// large, whose crossing lines are told; null before they are known.
LineVerdict check_in_draft(const DraftLine& line, const LineChecks& checks, const RowFault* row_faults)
{
    LineVerdict verdict = checks.check(checks.context, line);
    if (verdict.row >= 0) {
        count_row_line(verdict.row, verdict.size, line.number);
        const RowFault* fault = row_faults != nullptr ? &row_faults[verdict.row] : nullptr;
        if (fault != nullptr && fault->limit > 0 && fault->line == line.number) {
            Fault& too_large = add_line_fault(FAULT_ROW_TOO_LARGE, 0);
            too_large.row = verdict.row;
            too_large.value = fault->size;
            too_large.limit = fault->limit;
            Fault& beyond = add_line_fault(FAULT_ROW_BEYOND, 0);
            beyond.row = verdict.row;
            beyond.limit = fault->limit;
            beyond.count = fault->lines_beyond;
            beyond.value = fault->bytes_beyond;
            beyond.line = fault->last_line;
        }
    }
    if (verdict.sound) {
        std::int64_t first = hold_sound_line(verdict.row, converted_line, static_cast<std::size_t>(verdict.size),
                                             line.number);
        if (first != 0)
            add_line_fault(FAULT_DUPLICATE, 0).line = first;
    }
    return verdict;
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

    // Once to count the faults and find the rows too large; a second time,
    // when there is anything to tell, to tell every fault in the draft's
    // order, the rows too large among them at their lines.
    std::int64_t good_lines = 0;
    std::int64_t bad_lines = 0;
    DraftLines lines = lines_of(text, size);
    DraftLine line{};
    while (next_draft_line(&lines, &line)) {
        ++tally->lines;
        LineVerdict verdict = check_in_draft(line, lines_checked, nullptr);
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

    if (!start_draft_rows())
        return DRAFT_NO_MEMORY;
    lines = lines_of(text, size);
    while (next_draft_line(&lines, &line)) {
        check_in_draft(line, lines_checked, row_faults);
        hand_over(*sink, line);
    }
    return DRAFT_CHECKED;
}
