#include "draft/draft_report.h"

#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "output/output.h"
#include "rows/row_table.h"
#include "scan/entry_checks.h"

namespace {

const char* report_path = "";
ColumnUnit report_unit = COLUMN_DISPLAY;
bool report_shows_lines = false;

// A line wider than this is shown in part, around the column.
constexpr std::int64_t SHOWN_WIDTH_MAX = 100;
// The length of MSG_ECHO_CUT.
constexpr std::int64_t CUT_WIDTH = 3;

// Room for a message of venoskal's with its arguments filled in.
constexpr std::size_t MESSAGE_ROOM = 256;

// A message of venoskal's without the asterisks that frame it and the
// newline that ends it, as a string in inner.
void unframed(const char* framed, char (&inner)[MESSAGE_ROOM])
{
    std::size_t start = 0;
    while (framed[start] == '*')
        ++start;
    std::size_t end = std::strlen(framed);
    while (end > start && (framed[end - 1] == '*' || framed[end - 1] == '\n'))
        --end;
    std::size_t length = end - start < MESSAGE_ROOM ? end - start : MESSAGE_ROOM - 1;
    std::memcpy(inner, framed + start, length);
    inner[length] = '\0';
}

// Characters that a reader cannot tell by looking at them: controls, spaces
// and other blanks, and the full-width forms of ASCII characters.
bool hard_to_see(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x3000 || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || c == 0x205F || c == 0x2060 || c == 0xFEFF ||
           (c >= 0xFF01 && c <= 0xFF5E);
}

// The character of the line at offset, with its bytes as a string in shown.
char32_t character_text(const DraftLine& line, std::size_t offset, char (&shown)[8])
{
    std::size_t bytes = 0;
    char32_t c = character_at(line.text, line.length, offset, &bytes);
    std::size_t kept = bytes < sizeof shown ? bytes : sizeof shown - 1;
    std::memcpy(shown, line.text + offset, kept);
    shown[kept] = '\0';
    return c;
}

// " [U+0020 半角スペース]" for the character of the line at offset when it is
// hard to see; before_slash: it stands before the "/" that the fault is at.
void name_character(const DraftLine& line, std::size_t offset, bool before_slash)
{
    if (offset >= line.length)
        return;
    char shown[8];
    char32_t c = character_text(line, offset, shown);
    if (!hard_to_see(c))
        return;
    print_to(STANDARD_ERROR, "%s", MSG_FOUND_OPEN);
    if (before_slash)
        print_to(STANDARD_ERROR, "%s", MSG_FOUND_BEFORE_SLASH);
    print_to(STANDARD_ERROR, MSG_FOUND_CODE, static_cast<long long>(c));
    const char* name = c == ' '      ? NAME_SPACE
                       : c == 0x3000 ? NAME_IDEOGRAPHIC_SPACE
                       : c == '\t'   ? NAME_TAB
                                     : nullptr;
    if (name != nullptr)
        print_to(STANDARD_ERROR, "%s", name);
    else
        print_with_text_to(STANDARD_ERROR, MSG_FOUND_CHARACTER, UTF8_TEXT, shown);
    print_to(STANDARD_ERROR, "%s", MSG_FOUND_CLOSE);
}

// The message of a fault of venoskal's entry checks, in its own words.
void print_check_message(const DraftLine& line, const Fault& fault)
{
    char inner[MESSAGE_ROOM];
    unframed(reason_of(fault.check), inner);
    if (fault.check == CHECK_ROW_KEY) {
        // The key as the draft writes it, and the CR or LF that venoskal
        // would take into a key of a line that short.
        char key[64] = {};
        std::size_t length = fault.end - fault.at < 48 ? fault.end - fault.at : 47;
        std::memcpy(key, line.text + fault.at, length);
        for (std::int64_t k = 0; k < fault.value; ++k)
            key[length + static_cast<std::size_t>(k)] = k == 0 ? '\r' : '\n';
        print_with_text_to(STANDARD_ERROR, inner, UTF8_TEXT, key);
    } else {
        print_text(STANDARD_ERROR, TOOL_TEXT, inner, std::strlen(inner));
    }
    switch (fault.check) {
    case CHECK_HEADER_END:
        if (fault.at < line.length && fault.at > 0) {
            // The character before the slash, which should be ";".
            name_character(line, character_start(line.text, fault.at - 1), true);
        }
        break;
    case CHECK_ONE_COLON:
    case CHECK_ONE_SEMICOLON:
    case CHECK_NO_EMPTY_ITEM:
        break;
    default:
        name_character(line, fault.at, false);
        break;
    }
}

void print_message_of(const DraftLine* line, const Fault& fault)
{
    char inner[MESSAGE_ROOM];
    switch (fault.kind) {
    case FAULT_NOT_UTF8: {
        char bytes[32] = {};
        std::size_t at = 0;
        for (std::size_t i = fault.at; i < fault.end && at + 6 < sizeof bytes; ++i)
            at += static_cast<std::size_t>(std::snprintf(bytes + at, sizeof bytes - at, at == 0 ? "0x%02X" : " 0x%02X",
                                                         line->text[i]));
        print_to(STANDARD_ERROR, MSG_DRAFT_NOT_UTF8, bytes);
        break;
    }
    case FAULT_NO_CP932: {
        char shown[8];
        character_text(*line, fault.at, shown);
        print_with_text_to(STANDARD_ERROR, MSG_DRAFT_NO_CP932, UTF8_TEXT, shown, static_cast<long long>(fault.value));
        break;
    }
    case FAULT_ZERO_BYTE:
        print_to(STANDARD_ERROR, "%s", MSG_DRAFT_ZERO_BYTE);
        break;
    case FAULT_END_MARK:
        print_to(STANDARD_ERROR, "%s", MSG_DRAFT_END_MARK);
        break;
    case FAULT_CHECK:
        print_check_message(*line, fault);
        break;
    case FAULT_TOO_LONG:
        unframed(REASON_OVERFLOW, inner);
        print_text(STANDARD_ERROR, TOOL_TEXT, inner, std::strlen(inner));
        if (fault.value > 0)
            print_to(STANDARD_ERROR, MSG_DRAFT_LINE_SIZE, static_cast<long long>(fault.value),
                     static_cast<long long>(LONGEST_LINE));
        break;
    case FAULT_DUPLICATE:
        print_to(STANDARD_ERROR, MSG_DRAFT_DUPLICATE, static_cast<long long>(fault.value));
        break;
    case FAULT_ROW_TOO_LARGE: {
        // venoskal's report: the bytes beyond the limit that the row breaks.
        char framed[MESSAGE_ROOM];
        std::snprintf(framed, sizeof framed, MSG_ROW_OVERFLOW, row_keys[fault.row],
                      static_cast<long long>(fault.value - fault.limit));
        unframed(framed, inner);
        print_text(STANDARD_ERROR, TOOL_TEXT, inner, std::strlen(inner));
        print_to(STANDARD_ERROR, MSG_DRAFT_ROW_SIZE, static_cast<long long>(fault.limit));
        break;
    }
    case FAULT_ROW_BEYOND:
        print_to(STANDARD_ERROR, MSG_DRAFT_ROW_BEYOND, row_keys[fault.row], static_cast<long long>(fault.limit));
        break;
    case FAULT_EMPTY_DRAFT:
        print_to(STANDARD_ERROR, "%s", MSG_DRAFT_EMPTY);
        break;
    }
}

// "venoskal-make: " and the path, which a summary or an error follows.
void print_prefix(const char* path)
{
    print_to(STANDARD_ERROR, "%s", MSG_MAKE_PREFIX);
    print_text(STANDARD_ERROR, UTF8_TEXT, path, std::strlen(path));
}

void print_head(std::int64_t line, std::int64_t column, Severity severity)
{
    print_text(STANDARD_ERROR, UTF8_TEXT, report_path, std::strlen(report_path));
    const char* head = severity == SEVERITY_ERROR     ? MSG_DIAG_ERROR
                       : severity == SEVERITY_WARNING ? MSG_DIAG_WARNING
                                                      : MSG_DIAG_NOTE;
    print_to(STANDARD_ERROR, head, static_cast<long long>(line), static_cast<long long>(column));
}

// The line as a terminal shows it, and a marker under the byte at offset:
// the whole line, or, for a wide one, a part around the marker.
void show_line(const DraftLine& line, std::size_t offset)
{
    std::size_t from = 0;
    std::size_t to = line.length;
    std::int64_t width = shown_width(line.text, 0, line.length);
    if (width > SHOWN_WIDTH_MAX) {
        // Back from the marker by half the room, then on as far as it goes.
        std::int64_t room = SHOWN_WIDTH_MAX - 2 * CUT_WIDTH;
        std::int64_t taken = 0;
        from = offset;
        while (from > 0) {
            std::size_t start = character_start(line.text, from - 1);
            std::int64_t w = shown_width(line.text, start, from);
            if (taken + w > room / 2)
                break;
            taken += w;
            from = start;
        }
        to = offset;
        while (to < line.length) {
            std::size_t bytes = 0;
            character_at(line.text, line.length, to, &bytes);
            std::int64_t w = shown_width(line.text, to, to + bytes);
            if (taken + w > room)
                break;
            taken += w;
            to += bytes;
        }
    }
    bool cut_before = from > 0;
    bool cut_after = to < line.length || line.cut;
    print_to(STANDARD_ERROR, MSG_ECHO_LINE, static_cast<long long>(line.number));
    if (cut_before)
        print_to(STANDARD_ERROR, "%s", MSG_ECHO_CUT);
    print_text(STANDARD_ERROR, UTF8_TEXT, reinterpret_cast<const char*>(line.text + from), to - from);
    if (cut_after)
        print_to(STANDARD_ERROR, "%s", MSG_ECHO_CUT);
    print_to(STANDARD_ERROR, "%s", MSG_DIAG_END);
    print_to(STANDARD_ERROR, "%s", MSG_ECHO_MARGIN);
    static const char SPACES[] = "                ";
    for (std::int64_t left = (cut_before ? CUT_WIDTH : 0) + shown_width(line.text, from, offset); left > 0;) {
        std::int64_t now = left < 16 ? left : 16;
        print_text(STANDARD_ERROR, TOOL_TEXT, SPACES, static_cast<std::size_t>(now));
        left -= now;
    }
    print_to(STANDARD_ERROR, "%s", MSG_ECHO_MARKER);
    print_to(STANDARD_ERROR, "%s", MSG_DIAG_END);
}

}  // namespace

void start_report(const char* path, ColumnUnit unit, bool show_lines)
{
    report_path = path;
    report_unit = unit;
    report_shows_lines = show_lines;
}

void report_line_faults(const DraftLine& line, bool printing, Tally* tally)
{
    for (std::size_t i = 0; i < line_fault_count; ++i) {
        const Fault& fault = line_faults[i];
        Severity severity = severity_of(fault.kind);
        if (severity == SEVERITY_ERROR)
            ++tally->errors;
        else if (severity == SEVERITY_WARNING)
            ++tally->warnings;
        if (!printing)
            continue;
        print_head(line.number, column_of(line.text, fault.at, report_unit), severity);
        print_message_of(&line, fault);
        print_to(STANDARD_ERROR, "%s", MSG_DIAG_END);
        if (report_shows_lines)
            show_line(line, fault.at);
    }
}

void report_fault_at(std::int64_t line, const Fault& fault)
{
    print_head(line, 1, severity_of(fault.kind));
    print_message_of(nullptr, fault);
    print_to(STANDARD_ERROR, "%s", MSG_DIAG_END);
}

void print_summary(const char* message, std::int64_t first, std::int64_t second)
{
    // No path: the reports name the draft, and an editor would read a
    // ":1:" in it as a place.
    print_to(STANDARD_ERROR, "%s", MSG_MAKE_PREFIX);
    print_to(STANDARD_ERROR, message, static_cast<long long>(first), static_cast<long long>(second));
}

void end_on_draft_error(const char* message, const char* path, int error)
{
    print_prefix(path);
    print_to(STANDARD_ERROR, message, std::strerror(error));
    end_run(MAKE_STATUS_TROUBLE);
}

void end_on_output_error(const char* message)
{
    char inner[MESSAGE_ROOM];
    unframed(message, inner);
    print_prefix(report_path);
    print_to(STANDARD_ERROR, ": ");
    print_text(STANDARD_ERROR, TOOL_TEXT, inner, std::strlen(inner));
    print_to(STANDARD_ERROR, "%s", MSG_DIAG_END);
    end_run(MAKE_STATUS_TROUBLE);
}
