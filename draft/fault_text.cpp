/*
 * Turns Fault records into the UTF-8 words of a report. append_fault_message chooses the words by
 * the kind of fault, taking venoskal's Shift-JIS messages through unframed_message, which formats
 * one, strips its asterisk frame and newline, and converts CP932 to UTF-8. The draft's own
 * characters are quoted through append_shown and, when hard to see, also named by code point.
 * fault_code and severity_word give fixed names, and the formatting helpers append at most 511
 * bytes a call.
 */
#include "draft/fault_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/columns.h"
#include "draft/draft_form.h"
#include "draft/shown_text.h"
#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "rows/row_table.h"

namespace {

// Characters that a reader cannot tell by looking at them: controls, spaces
// and other blanks, characters that move text, and the full-width forms of
// ASCII characters.
bool hard_to_see(char32_t c)
{
    // Covers C0 controls and the ASCII space, DEL through no-break space, the ideographic space,
    // the spaces and format marks of General Punctuation, the byte-order mark and the full-width
    // ASCII forms.
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x3000 || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || c == 0x205F || c == 0x2060 || c == 0xFEFF ||
           (c >= 0xFF01 && c <= 0xFF5E) || moves_text(c);
}

// "「X」" with the character of the line at offset, shown.
void append_quoted(std::string& out, const DraftLine& line, std::size_t offset, std::size_t bytes)
{
    out += "「";
    append_shown(out, line.text + offset, bytes);
    out += "」";
}

// " [U+0020 半角スペース]" for the character of the line at offset when it is
// hard to see; before_slash: it stands before the "/" that the fault is at.
// A character that moves text is named by its code alone.
void append_character_name(std::string& out, const DraftLine& line, std::size_t offset, bool before_slash)
{
    // An offset past the held bytes names nothing, as for a fault at the line's end.
    if (offset >= line.length)
        return;
    std::size_t bytes = 0;
    char32_t c = 0;
    next_character(line.text + offset, line.length - offset, &c, &bytes);
    if (!hard_to_see(c))
        return;
    out += " [";
    if (before_slash)
        out += "「/」の前は ";
    // At least four hex digits, so a space shows as U+0020.
    append_format(out, "U+%04llX", static_cast<unsigned long long>(c));
    if (c == ' ')
        out += " 半角スペース";
    else if (c == 0x3000)
        out += " 全角スペース";
    else if (c == '\t')
        out += " タブ";
    else if (!moves_text(c))
        append_quoted(out, line, offset, bytes);
    out += "]";
}

// The message of a fault of venoskal's entry checks, in its own words.
void append_check_message(std::string& out, const DraftLine& line, const Fault& fault)
{
    if (fault.check == CHECK_ROW_KEY) {
        // The key as the draft writes it, and the CR or LF that venoskal
        // would take into a key of a line that short.
        std::string key;
        append_shown(key, line.text + fault.at, fault.end - fault.at);
        // value counts the line-end bytes taken into the key, from 0 to 2; with 1, only the first
        // symbol is appended.
        for (std::int64_t k = 0; k < fault.value; ++k)
            key += k == 0 ? "\xE2\x90\x8D" : "\xE2\x90\x8A";
        // The message is formatted with a 0x01 byte standing for the key, then that byte is
        // replaced with the key, which is already UTF-8 and so must not pass through the CP932
        // decoding.
        out += unframed_message(reason_of(fault.check), "\x01");
        std::size_t mark = out.find('\x01');
        if (mark != std::string::npos)
            out.replace(mark, 1, key);
        return;
    }
    out += unframed_message(reason_of(fault.check));
    switch (fault.check) {
    case CHECK_HEADER_END:
        // The character before the slash, which should be ";".
        if (fault.at < line.length && fault.at > 0)
            append_character_name(out, line, character_start(line.text, fault.at - 1), true);
        break;
    // These messages are whole without naming a character.
    case CHECK_ONE_COLON:
    case CHECK_ONE_SEMICOLON:
    case CHECK_NO_EMPTY_ITEM:
        break;
    default:
        append_character_name(out, line, fault.at, false);
        break;
    }
}

// What a draft that is not UTF-8 text is saved as, and what to do.
const char* form_message(std::int64_t form)
{
    switch (form) {
    case DRAFT_UTF16LE_MARKED:
        return "下書きは UTF-16 LE（バイト順マーク FF FE）で保存されています。UTF-8 で保存し直してください。";
    case DRAFT_UTF16BE_MARKED:
        return "下書きは UTF-16 BE（バイト順マーク FE FF）で保存されています。UTF-8 で保存し直してください。";
    case DRAFT_UTF32LE_MARKED:
        return "下書きは UTF-32 LE（バイト順マーク FF FE 00 00）で保存されています。UTF-8 で保存し直してください。";
    case DRAFT_UTF32BE_MARKED:
        return "下書きは UTF-32 BE（バイト順マーク 00 00 FE FF）で保存されています。UTF-8 で保存し直してください。";
    case DRAFT_UTF16LE:
        return "下書きは UTF-16 LE（バイト順マークなし）で保存されているようです。UTF-8 で保存し直してください。";
    case DRAFT_UTF16BE:
        return "下書きは UTF-16 BE（バイト順マークなし）で保存されているようです。UTF-8 で保存し直してください。";
    case DRAFT_CP932:
        return "下書きは Shift-JIS（CP932）で保存されているようです。UTF-8 で保存し直してください。";
    case DRAFT_NOT_TEXT:
        return "下書きはテキストではありません（先頭に制御文字のバイトが多すぎます）。";
    // DRAFT_TOO_LARGE and any other form fall here; the 64 MiB matches DRAFT_SIZE_LIMIT.
    default:
        return "下書きが大きすぎます。venoskal-make が読むのは 64 MiB（67108864 バイト）までです。";
    }
}

}  // namespace

void append_format_list(std::string& out, const char* format, std::va_list args)
{
    char text[512];
    // vsnprintf returns the length it would have written, so a longer result is cut to the 511
    // bytes the buffer held before its terminator; a count of 0 or an error appends nothing.
    int count = std::vsnprintf(text, sizeof text, format, args);
    if (count > 0)
        out.append(text, static_cast<std::size_t>(count) < sizeof text ? static_cast<std::size_t>(count)
                                                                         : sizeof text - 1);
}

void append_format(std::string& out, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    append_format_list(out, format, args);
    va_end(args);
}

void append_decimal(std::string& out, std::int64_t number)
{
    // Written from the end of digits back, then appended whole.
    char digits[24];
    char* at = digits + sizeof digits;
    // The magnitude is taken as unsigned, so the most negative int64 becomes 2^63 without
    // overflow; 24 bytes hold its 19 digits and the sign.
    auto left = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    // do-while, so that 0 still writes "0".
    do {
        *--at = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left != 0);
    if (number < 0)
        *--at = '-';
    out.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

std::string unframed_message(const char* format, ...)
{
    char framed[512];
    std::va_list args;
    va_start(args, format);
    int count = std::vsnprintf(framed, sizeof framed, format, args);
    va_end(args);
    // Clamped as in append_format_list: an error leaves the text empty, a result too long keeps
    // 511 bytes.
    std::size_t end = count < 0 ? 0 : static_cast<std::size_t>(count) < sizeof framed ? static_cast<std::size_t>(count)
                                                                                        : sizeof framed - 1;
    std::size_t start = 0;
    // Strips only the leading run of asterisks and the trailing run of asterisks and newlines:
    // "**abc**\n" leaves "abc".
    while (start < end && framed[start] == '*')
        ++start;
    while (end > start && (framed[end - 1] == '*' || framed[end - 1] == '\n'))
        --end;
    std::string text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(framed);
    // Each CP932 character is decoded, its byte length taken from decode_cp932, and written again
    // as UTF-8.
    for (std::size_t i = start; i < end;) {
        int length = 1;
        char32_t c = decode_cp932(bytes + i, end - i, &length);
        unsigned char utf8[UTF8_LONGEST];
        text.append(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(encode_utf8(c, utf8)));
        i += static_cast<std::size_t>(length);
    }
    return text;
}

void append_fault_message(std::string& out, const DraftLine& line, const Fault& fault)
{
    switch (fault.kind) {
    case FAULT_NOT_UTF8: {
        out += "UTF-8 ではないバイト ";
        // The stretch from at to end is listed byte by byte in hex, separated by spaces.
        for (std::size_t i = fault.at; i < fault.end; ++i)
            append_format(out, i == fault.at ? "0x%02X" : " 0x%02X", line.text[i]);
        out += " があります。";
        break;
    }
    case FAULT_NO_CP932: {
        std::size_t bytes = 0;
        char32_t c = 0;
        // The quoted bytes are found from the line, while the code point shown comes from
        // fault.value.
        next_character(line.text + fault.at, line.length - fault.at, &c, &bytes);
        append_format(out, "CP932 にない文字 U+%04llX", static_cast<unsigned long long>(fault.value));
        append_quoted(out, line, fault.at, bytes);
        out += "があります。";
        break;
    }
    case FAULT_ZERO_BYTE:
        out += "ゼロのバイト（U+0000）があります。";
        break;
    case FAULT_END_MARK:
        out += "U+001A があります。venoskal はそこで辞書を読み終えます。";
        break;
    case FAULT_CHECK:
        append_check_message(out, line, fault);
        break;
    case FAULT_TOO_LONG:
        out += unframed_message(REASON_OVERFLOW);
        // check_draft_line sets value only for a line that was not cut, so a cut line gets no size
        // bracket.
        if (fault.value > 0)
            append_format(out, " [CR LF を含めて %lld バイト、上限 %lld バイト]", static_cast<long long>(fault.value),
                          static_cast<long long>(LONGEST_LINE));
        break;
    case FAULT_DUPLICATE:
        append_decimal(out, fault.line);
        out += " 行目と同じ行です。";
        break;
    case FAULT_ROW_TOO_LARGE:
        // venoskal's report: the bytes beyond the limit that the row breaks.
        out += unframed_message(MSG_ROW_OVERFLOW, row_keys[fault.row], static_cast<long long>(fault.value - fault.limit));
        append_format(out, " [この行から上限 %lld バイトを超えます]", static_cast<long long>(fault.limit));
        break;
    case FAULT_ROW_BEYOND:
        // The key goes through unframed_message, so its Shift-JIS bytes come out as UTF-8.
        out += unframed_message("[%s]", row_keys[fault.row]);
        append_format(out, "行の上限 %lld バイトを超えるのは、この行から %lld 行目までの %lld 行、%lld バイトです。",
                      static_cast<long long>(fault.limit), static_cast<long long>(fault.line),
                      static_cast<long long>(fault.count), static_cast<long long>(fault.value));
        break;
    case FAULT_EMPTY_DRAFT:
        out += "下書きにエントリーがありません。";
        break;
    case FAULT_DRAFT_FORM:
        out += form_message(fault.value);
        break;
    case FAULT_MORE_IN_LINE:
        append_format(out, "この行にはほかに %lld 件の誤りがあります。", static_cast<long long>(fault.value));
        break;
    }
}

void append_left_out_message(std::string& out, std::int64_t left_out)
{
    append_format(out, "報告は最初の %lld 件までです。ほかの %lld 件は省きました。", static_cast<long long>(REPORTS_TOLD),
                  static_cast<long long>(left_out));
}

const char* fault_code(const Fault& fault)
{
    // Indexed by fault.check, so the order must follow the EntryCheck numbering.
    static const char* const CHECK_CODES[ENTRY_CHECK_COUNT] = {
        "tab", "start-mark", "second-colon", "header-end", "second-semicolon", "empty-item", "closing-slash", "row-key",
    };
    switch (fault.kind) {
    case FAULT_NOT_UTF8:
        return "not-utf8";
    case FAULT_NO_CP932:
        return "not-in-cp932";
    case FAULT_ZERO_BYTE:
        return "zero-byte";
    case FAULT_END_MARK:
        return "end-mark";
    case FAULT_CHECK:
        return CHECK_CODES[fault.check];
    case FAULT_TOO_LONG:
        return "line-too-long";
    case FAULT_DUPLICATE:
        return "duplicate";
    case FAULT_ROW_TOO_LARGE:
        return "row-too-large";
    case FAULT_ROW_BEYOND:
        return "row-beyond-limit";
    case FAULT_EMPTY_DRAFT:
        return "empty-draft";
    case FAULT_DRAFT_FORM:
        // Any form besides not-text and too-large is a wrong encoding.
        return fault.value == DRAFT_NOT_TEXT ? "not-text" : fault.value == DRAFT_TOO_LARGE ? "too-large" : "encoding";
    case FAULT_MORE_IN_LINE:
        return "more-faults";
    }
    // Reached only for a kind outside the enumerators.
    return "fault";
}

const char* severity_word(Severity severity)
{
    // Anything that is neither an error nor a warning is called a note.
    return severity == SEVERITY_ERROR ? "error" : severity == SEVERITY_WARNING ? "warning" : "note";
}
