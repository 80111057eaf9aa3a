#include "draft/line_check.h"

#include "common/scan_state.h"
#include "draft/convert.h"
#include "draft/line_faults.h"
#include "encoding/utf8.h"
#include "scan/entry_checks.h"

namespace {

// venoskal's checks on the converted line, as its line reader would hand
// the line over (CR LF and a zero byte after it), whatever its length: a
// line too long for venoskal is checked whole all the same, so that its
// other faults are found in the same run.
EntryVerdict check_converted_line()
{
    return check_entry_line(reinterpret_cast<const char*>(converted_line), static_cast<int>(converted_length) + 1);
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
                char32_t c = 0;
                next_character(line.text + last, line.length - last, &c, &bytes);
                last += bytes;
            }
            fault.end = last;
            std::size_t inside = converted_length > at ? converted_length - at : 0;
            fault.value = static_cast<std::int64_t>(inside >= 2 ? 0 : 2 - inside);
        }
    }
}

}  // namespace

LineVerdict check_draft_line(const DraftLine& line)
{
    clear_line_faults();
    // Most lines convert and pass: the map back to the draft, and the
    // faults' places, are made only for a line that has faults.
    Conversion met = convert_line(line, false);
    EntryVerdict verdict{};
    bool checked = !met.faults && !line.cut;
    if (checked)
        verdict = check_converted_line();
    bool too_long = converted_length + 2 > static_cast<std::size_t>(LONGEST_LINE);
    if (!checked || verdict.failed != 0 || too_long) {
        clear_line_faults();
        met = convert_line(line, true);
        std::size_t end_of_room = draft_offset(static_cast<std::size_t>(LONGEST_LINE) - 2);
        if (line.cut) {
            // Too long to look at whole: neither its shape nor its row is
            // looked at.
            add_line_fault(FAULT_TOO_LONG, end_of_room);
            verdict = EntryVerdict{};
            verdict.row = -1;
        } else {
            verdict = check_converted_line();
            add_check_faults(line, verdict);
            if (too_long)
                add_line_fault(FAULT_TOO_LONG, end_of_room).value = static_cast<std::int64_t>(converted_length) + 2;
        }
    }
    LineVerdict result{};
    // The row the line goes to, if it can be told.
    const unsigned both = 1u << CHECK_START_MARK | 1u << CHECK_ROW_KEY;
    result.row = (verdict.failed & both) == 0 ? verdict.row : -1;
    result.size = static_cast<std::int64_t>(converted_length) + 2;
    result.sound = true;
    for (std::size_t i = 0; i < line_fault_count; ++i)
        if (severity_of(line_faults[i].kind) == SEVERITY_ERROR)
            result.sound = false;
    result.non_ascii = met.non_ascii;
    result.not_utf8 = met.not_utf8;
    return result;
}
