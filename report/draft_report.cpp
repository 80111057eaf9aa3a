#include "report/draft_report.h"

#include <cstdio>
#include <cstring>

#include "draft/fault_text.h"
#include "draft/shown_text.h"
#include "encoding/utf8.h"
#include "output/output.h"

namespace {

// The draft's path as the reports show it.
std::string report_path;
ColumnUnit report_unit = COLUMN_DISPLAY;
bool report_shows_lines = false;
std::int64_t reports_printed = 0;
std::int64_t reports_skipped = 0;

// A line wider than this is shown in part, around the column.
constexpr std::int64_t SHOWN_WIDTH_MAX = 100;
// What stands where a shown line is cut, and its width.
constexpr const char CUT[] = "...";
constexpr std::int64_t CUT_WIDTH = 3;

// Appends the line as a terminal shows it, and a marker under the byte at
// offset: the whole line, or, for a wide one, a part around the marker.
void append_line_shown(std::string& out, const DraftLine& line, std::size_t offset)
{
    std::size_t from = 0;
    std::size_t to = line.length;
    if (shown_width(line.text, 0, line.length) > SHOWN_WIDTH_MAX) {
        // Back from the marker by half the room, then on as far as it goes.
        std::int64_t room = SHOWN_WIDTH_MAX - 2 * CUT_WIDTH;
        std::int64_t taken = 0;
        from = offset;
        while (from > 0) {
            std::size_t start = character_start(line.text, from - 1);
            std::int64_t width = shown_width(line.text, start, from);
            if (taken + width > room / 2)
                break;
            taken += width;
            from = start;
        }
        to = offset;
        while (to < line.length) {
            std::size_t bytes = 0;
            char32_t c = 0;
            next_character(line.text + to, line.length - to, &c, &bytes);
            std::int64_t width = shown_width(line.text, to, to + bytes);
            if (taken + width > room)
                break;
            taken += width;
            to += bytes;
        }
    }
    bool cut_before = from > 0;
    bool cut_after = to < line.length || line.cut;
    char number[32];
    std::snprintf(number, sizeof number, "%6lld | ", static_cast<long long>(line.number));
    out += number;
    if (cut_before)
        out += CUT;
    append_shown(out, line.text + from, to - from);
    if (cut_after)
        out += CUT;
    out += "\n       | ";
    out.append(static_cast<std::size_t>((cut_before ? CUT_WIDTH : 0) + shown_width(line.text, from, offset)), ' ');
    out += "^\n";
}

// The reports made and not yet printed: on a terminal a line's, in a
// pipe as many as fill a block.
std::string waiting;
constexpr std::size_t WAITING_MOST = 64 * 1024;

// Prints what waits.
void print_waiting()
{
    print_report_text(waiting);
    waiting.clear();
}

// Makes the reports of the faults of a line, each followed by its line on
// a terminal, where they are shown at once; in a pipe they wait for a
// block to fill.
void print_line_faults(void*, const DraftLine& line, const Fault* faults, std::size_t count)
{
    std::string& out = waiting;
    for (std::size_t i = 0; i < count; ++i) {
        if (reports_printed == REPORTS_TOLD) {
            ++reports_skipped;
            continue;
        }
        ++reports_printed;
        const Fault& fault = faults[i];
        out += report_path;
        out += ':';
        append_decimal(out, line.number);
        out += ':';
        append_decimal(out, line.text != nullptr ? column_of(line.text, fault.at, report_unit) : 1);
        out += ": ";
        out += severity_word(severity_of(fault.kind));
        out += ": ";
        append_fault_message(out, line, fault);
        out += "\n";
        if (report_shows_lines && line.text != nullptr)
            append_line_shown(out, line, fault.at);
    }
    if (report_shows_lines) {
        print_waiting();
        flush_stream(STANDARD_ERROR);
    } else if (waiting.size() >= WAITING_MOST) {
        print_waiting();
    }
}

}  // namespace

void start_report(const char* path, ColumnUnit unit, bool show_lines)
{
    report_path.clear();
    append_path(report_path, path);
    // Taken once, with room for the last line's reports past a block: a
    // growing string would copy itself into fresh memory again and again.
    waiting.clear();
    waiting.reserve(WAITING_MOST + 4096);
    report_unit = unit;
    report_shows_lines = show_lines;
    reports_printed = reports_skipped = 0;
}

FaultSink printing_sink()
{
    return FaultSink{print_line_faults, nullptr};
}

std::int64_t reports_left_out()
{
    return reports_skipped;
}

void end_report()
{
    print_waiting();
}

void append_path(std::string& out, const char* path)
{
    append_shown(out, reinterpret_cast<const unsigned char*>(path), std::strlen(path));
}

void print_report_text(const std::string& text)
{
    print_utf8(STANDARD_ERROR, text.data(), text.size());
}
