#include "draft/draft_check.h"

#include <cstring>

#include "common/scan_state.h"
#include "draft/convert.h"
#include "draft/line_faults.h"
#include "scan/entry_checks.h"

namespace {

// The checks of venoskal on the converted line, put in the line buffer as
// its line reader puts a line there. A line too long for the buffer is
// checked whole all the same, from where it was converted, so that its
// other faults are found in the same run.
EntryVerdict check_converted_line()
{
    std::size_t size = converted_length + 2;
    if (size <= static_cast<std::size_t>(LONGEST_LINE)) {
        std::memcpy(line_buffer, converted_line, size + 1);
        line_length = static_cast<int>(size) - 1;
        return check_entry_line();
    }
    char* buffer = line_buffer;
    line_buffer = reinterpret_cast<char*>(converted_line);
    line_length = static_cast<int>(size) - 1;
    EntryVerdict verdict = check_entry_line();
    line_buffer = buffer;
    return verdict;
}

// The byte of the draft line that the converted line's byte at came from.
std::size_t draft_offset(std::size_t at)
{
    return converted_from[at < converted_length + 2 ? at : converted_length + 2];
}

// Whether the converted line's byte at stands in for a character that could
// not be converted: that fault is the character's own.
bool stands_in(const DraftLine& line, std::size_t at)
{
    return at < converted_length && converted_line[at] == '?' && line.text[converted_from[at]] != '?';
}

// The faults that the checks found, at their places in the draft line. A
// blank line (or one of nothing that converts) is only said not to begin
// with ":"; a key is only looked at in a line that begins with one; a check
// that objects to the stand-in of a character that could not be converted
// says nothing more than the fault of that character.
void add_check_faults(const DraftLine& line, const EntryVerdict& verdict)
{
    bool blank = converted_length == 0;
    bool no_start_mark = (verdict.failed & 1u << CHECK_START_MARK) != 0;
    for (int check = 0; check < ENTRY_CHECK_COUNT; ++check) {
        if ((verdict.failed & 1u << check) == 0)
            continue;
        if ((blank && check != CHECK_START_MARK) || (check == CHECK_ROW_KEY && no_start_mark))
            continue;
        std::size_t at = static_cast<std::size_t>(verdict.at[check]);
        if (stands_in(line, at))
            continue;
        Fault& fault = add_line_fault(FAULT_CHECK, draft_offset(at));
        fault.check = static_cast<EntryCheck>(check);
        if (check == CHECK_ROW_KEY) {
            // The draft's characters that made the key's two bytes; of a
            // line shorter than that, the bytes of its line end (value).
            std::size_t last = draft_offset(at + 1);
            if (last < line.length) {
                std::size_t bytes = 0;
                character_at(line.text, line.length, last, &bytes);
                last += bytes;
            }
            fault.end = last;
            std::size_t inside = converted_length > at ? converted_length - at : 0;
            fault.value = static_cast<std::int64_t>(inside >= 2 ? 0 : 2 - inside);
        }
    }
}

// Finds the faults of a line that has some: converts it again, with the map
// back to the draft, and checks it again.
EntryVerdict find_line_faults(const DraftLine& line)
{
    clear_line_faults();
    convert_line(line, true);
    if (line.cut) {
        // Too long to hold: neither its shape nor its row is looked at.
        add_line_fault(FAULT_TOO_LONG, draft_offset(static_cast<std::size_t>(LONGEST_LINE) - 2));
        EntryVerdict unknown{};
        unknown.row = -1;
        return unknown;
    }
    EntryVerdict verdict = check_converted_line();
    add_check_faults(line, verdict);
    std::size_t size = converted_length + 2;
    if (size > static_cast<std::size_t>(LONGEST_LINE))
        add_line_fault(FAULT_TOO_LONG, draft_offset(static_cast<std::size_t>(LONGEST_LINE) - 2)).value =
            static_cast<std::int64_t>(size);
    return verdict;
}

}  // namespace

Tally check_draft(std::FILE* draft, const char* path, bool printing, const RowFault* row_faults)
{
    Tally tally{};
    start_draft(draft);
    start_draft_rows();
    DraftLine line{};
    while (read_draft_line(&line, path)) {
        ++tally.lines;
        clear_line_faults();
        bool converted_whole = !convert_line(line, false);
        EntryVerdict verdict{};
        if (converted_whole && !line.cut)
            verdict = check_converted_line();
        if (!converted_whole || line.cut || verdict.failed != 0 ||
            converted_length + 2 > static_cast<std::size_t>(LONGEST_LINE))
            verdict = find_line_faults(line);
        bool sound = line_fault_count == 0;

        // The row the line goes to, if it can be told.
        const unsigned both = 1u << CHECK_START_MARK | 1u << CHECK_ROW_KEY;
        int row = (verdict.failed & both) == 0 ? verdict.row : -1;
        std::int64_t size = static_cast<std::int64_t>(converted_length) + 2;
        if (row >= 0) {
            std::int64_t row_size_now = count_row_line(row, size, line.number);
            const RowFault* fault = row_faults != nullptr ? &row_faults[row] : nullptr;
            if (fault != nullptr && fault->limit > 0 && row_size_now > fault->limit) {
                Fault& added = add_line_fault(fault->line == line.number ? FAULT_ROW_TOO_LARGE : FAULT_ROW_BEYOND, 0);
                added.row = row;
                added.value = fault->size;
                added.limit = fault->limit;
            }
        }
        if (sound) {
            std::int64_t first = hold_sound_line(row, converted_line, static_cast<std::size_t>(size), line.number);
            if (first != 0)
                add_line_fault(FAULT_DUPLICATE, 0).value = first;
        }
        sort_line_faults();
        report_line_faults(line, printing, &tally);
    }
    if (tally.lines == 0) {
        clear_line_faults();
        DraftLine none{};
        none.number = 1;
        add_line_fault(FAULT_EMPTY_DRAFT, 0);
        report_line_faults(none, printing, &tally);
    }
    return tally;
}
