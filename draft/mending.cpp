#include "draft/mending.h"

#include <cstring>
#include <utility>

#include "draft/line_check.h"
#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "rows/row_table.h"
#include "scan/entry_checks.h"

namespace {

// The full-width forms that an input method types for ":", ";" and "/",
// each three bytes of UTF-8.
constexpr char FULL_WIDTH_COLON[] = "\xEF\xBC\x9A";
constexpr char FULL_WIDTH_SEMICOLON[] = "\xEF\xBC\x9B";
constexpr char FULL_WIDTH_SLASH[] = "\xEF\xBC\x8F";
constexpr std::size_t FULL_WIDTH_BYTES = 3;

constexpr char32_t IDEOGRAPHIC_SPACE = 0x3000;

// The full-size katakana and the small ones, ァ to ヶ, each 0x60 above its
// hiragana.
constexpr char32_t FIRST_KATAKANA = 0x30A1;
constexpr char32_t LAST_KATAKANA = 0x30F6;
constexpr char32_t KATAKANA_ABOVE_HIRAGANA = 0x60;

// No character: past the end of the line.
constexpr char32_t NO_CHARACTER = 0x110000;

constexpr std::size_t NOWHERE = static_cast<std::size_t>(-1);

// The character of line at the byte at (U+FFFD for bytes that are not
// UTF-8) and its length in bytes; NO_CHARACTER past the end.
char32_t character_at(const DraftLine& line, std::size_t at, std::size_t* length)
{
    *length = 0;
    if (at >= line.length)
        return NO_CHARACTER;
    char32_t c = 0;
    next_character(line.text + at, line.length - at, &c, length);
    return c;
}

// Whether the bytes of line at at are those of text, a character's UTF-8.
bool holds_at(const DraftLine& line, std::size_t at, const char* text)
{
    std::size_t size = std::strlen(text);
    return at <= line.length && line.length - at >= size && std::memcmp(line.text + at, text, size) == 0;
}

// The first place of byte in line from from on, and the last in line; or
// NOWHERE. (A byte below 0x80 is never part of another UTF-8 character.)
std::size_t first_byte(const DraftLine& line, unsigned char byte, std::size_t from = 0)
{
    if (from >= line.length)
        return NOWHERE;
    const void* found = std::memchr(line.text + from, byte, line.length - from);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - line.text) : NOWHERE;
}

std::size_t last_byte(const DraftLine& line, unsigned char byte)
{
    for (std::size_t at = line.length; at > 0; --at)
        if (line.text[at - 1] == byte)
            return at - 1;
    return NOWHERE;
}

bool is_blank(char32_t c)
{
    return c == ' ' || c == '\t' || c == IDEOGRAPHIC_SPACE;
}

// Whether line holds nothing but blanks from the byte from to its end.
bool blanks_to_end(const DraftLine& line, std::size_t from)
{
    for (std::size_t length = 0; from < line.length; from += length)
        if (!is_blank(character_at(line, from, &length)))
            return false;
    return true;
}

// Whether c begins a row: its CP932 code is a row key.
bool has_row(char32_t c)
{
    unsigned char code[CP932_LONGEST];
    if (c >= NO_CHARACTER || encode_cp932(c, code) != 2)
        return false;
    const char key[ROW_KEY_SIZE] = {static_cast<char>(code[0]), static_cast<char>(code[1]), '\0'};
    return find_row(key) >= 0;
}

bool replace_with(Mending* mending, MendingKind kind, std::size_t start, std::size_t end, std::string text)
{
    *mending = Mending{kind, start, end, std::move(text), false};
    return true;
}

// Tab: each run of tabs in the items between two of an item's characters
// becomes one space; one at an item's start or end, or followed by nothing
// but blanks, goes, as a space there would be a blank no one meant or a
// fault of its own. None when a tab stands in the header, where it may
// stand for ";" as well as a space, or makes an item alone, whose removal
// would leave an empty one.
bool mend_tabs(const DraftLine& line, Mending* mending)
{
    std::size_t first_slash = first_byte(line, '/');
    std::size_t first_tab = first_byte(line, '\t');
    if (first_slash == NOWHERE || first_tab == NOWHERE || first_tab < first_slash)
        return false;
    std::string text;
    std::size_t done = first_tab;
    bool spaced = false;
    bool removed = false;
    for (std::size_t at = first_tab; at != NOWHERE; at = first_byte(line, '\t', done)) {
        std::size_t run_end = at;
        while (run_end < line.length && line.text[run_end] == '\t')
            ++run_end;
        // (The first "/" comes before, so at is at least 1.)
        bool after_slash = line.text[at - 1] == '/';
        bool before_slash = run_end < line.length && line.text[run_end] == '/';
        if (after_slash && before_slash)
            return false;
        text.append(reinterpret_cast<const char*>(line.text) + done, at - done);
        if (after_slash || before_slash || blanks_to_end(line, run_end)) {
            removed = true;
        } else {
            text += ' ';
            spaced = true;
        }
        done = run_end;
    }
    MendingKind kind = spaced && removed ? MEND_TABS : spaced ? MEND_TABS_TO_SPACES : MEND_TABS_REMOVED;
    return replace_with(mending, kind, first_tab, done, std::move(text));
}

// Start mark: a "：" that begins the line becomes ":", when a hiragana that
// begins a row follows it (the checks look at the key only after a ":", so
// that another character there would bring a fault to light).
bool mend_start_mark(const DraftLine& line, Mending* mending)
{
    std::size_t length = 0;
    if (!holds_at(line, 0, FULL_WIDTH_COLON) || !has_row(character_at(line, FULL_WIDTH_BYTES, &length)))
        return false;
    return replace_with(mending, MEND_FULL_WIDTH, 0, FULL_WIDTH_BYTES, ":");
}

// Header end: a "；" just before the first "/" becomes ";", when the line
// holds no ";" (which would then be a second); or the "／" just after the
// line's first ";" becomes "/", when no "/" comes before it (it is then
// where the first belongs) nor right after it (which would make an empty
// item).
bool mend_header_end(const DraftLine& line, Mending* mending)
{
    std::size_t first_slash = first_byte(line, '/');
    std::size_t semicolon = first_byte(line, ';');
    if (semicolon == NOWHERE) {
        if (first_slash == NOWHERE || first_slash < FULL_WIDTH_BYTES ||
            !holds_at(line, first_slash - FULL_WIDTH_BYTES, FULL_WIDTH_SEMICOLON))
            return false;
        return replace_with(mending, MEND_FULL_WIDTH, first_slash - FULL_WIDTH_BYTES, first_slash, ";");
    }
    std::size_t at = semicolon + 1;
    std::size_t after = at + FULL_WIDTH_BYTES;
    if (!holds_at(line, at, FULL_WIDTH_SLASH) || (first_slash != NOWHERE && first_slash < at) ||
        (after < line.length && line.text[after] == '/'))
        return false;
    return replace_with(mending, MEND_FULL_WIDTH, at, after, "/");
}

// Empty item: of each run of "/", every one after the first goes.
bool mend_empty_items(const DraftLine& line, Mending* mending)
{
    auto repeated = [&line](std::size_t at) { return line.text[at] == '/' && line.text[at - 1] == '/'; };
    std::size_t first = NOWHERE;
    std::size_t end = 0;
    for (std::size_t at = 1; at < line.length; ++at)
        if (repeated(at)) {
            if (first == NOWHERE)
                first = at;
            end = at + 1;
        }
    if (first == NOWHERE)
        return false;
    std::string text;
    for (std::size_t at = first; at < end; ++at)
        if (!repeated(at))
            text += static_cast<char>(line.text[at]);
    return replace_with(mending, MEND_EMPTY_ITEMS, first, end, std::move(text));
}

// Closing slash: the blanks after the last "/" go; or a "／" that ends the
// line becomes "/", unless a "/" stands just before it (which would make an
// empty item).
bool mend_closing_slash(const DraftLine& line, Mending* mending)
{
    std::size_t slash = last_byte(line, '/');
    if (slash != NOWHERE && slash + 1 < line.length && blanks_to_end(line, slash + 1))
        return replace_with(mending, MEND_TRAILING_BLANKS, slash + 1, line.length, "");
    if (line.length < FULL_WIDTH_BYTES)
        return false;
    std::size_t last = line.length - FULL_WIDTH_BYTES;
    if (!holds_at(line, last, FULL_WIDTH_SLASH) || (last > 0 && line.text[last - 1] == '/'))
        return false;
    return replace_with(mending, MEND_FULL_WIDTH, last, line.length, "/");
}

// Row key: a katakana that begins the header becomes its hiragana, when
// that begins a row (not ヰ, ヱ, ヲ, ヴ, ヵ, ヶ or a small one).
bool mend_row_key(const DraftLine& line, const Fault& fault, Mending* mending)
{
    std::size_t length = 0;
    char32_t c = character_at(line, fault.at, &length);
    if (c < FIRST_KATAKANA || c > LAST_KATAKANA || !has_row(c - KATAKANA_ABOVE_HIRAGANA))
        return false;
    unsigned char hiragana[UTF8_LONGEST];
    int size = encode_utf8(c - KATAKANA_ABOVE_HIRAGANA, hiragana);
    return replace_with(mending, MEND_KATAKANA_KEY, fault.at, fault.at + length,
                        std::string(reinterpret_cast<const char*>(hiragana), static_cast<std::size_t>(size)));
}

}  // namespace

bool mending_of(const DraftLine& line, const Fault& fault, Mending* mending)
{
    if (fault.kind == FAULT_DUPLICATE) {
        *mending = Mending{MEND_DUPLICATE, 0, line.length, std::string(), true};
        return true;
    }
    if (fault.kind != FAULT_CHECK || line.cut)
        return false;
    switch (fault.check) {
    case CHECK_NO_TAB:
        return mend_tabs(line, mending);
    case CHECK_START_MARK:
        return mend_start_mark(line, mending);
    case CHECK_HEADER_END:
        return mend_header_end(line, mending);
    case CHECK_NO_EMPTY_ITEM:
        return mend_empty_items(line, mending);
    case CHECK_CLOSING_SLASH:
        return mend_closing_slash(line, mending);
    case CHECK_ROW_KEY:
        return mend_row_key(line, fault, mending);
    default:
        return false;
    }
}

std::string mended_line(const DraftLine& line)
{
    std::string text(reinterpret_cast<const char*>(line.text), line.length);
    if (line.cut)
        return text;
    // Each mending takes its fault away and adds none: there are never more
    // rounds than checks.
    for (int round = 0; round < ENTRY_CHECK_COUNT; ++round) {
        DraftLine now = line;
        now.text = reinterpret_cast<const unsigned char*>(text.data());
        now.length = text.size();
        check_draft_line(now);
        Mending mending{};
        bool found = false;
        for (std::size_t i = 0; i < line_fault_count && !found; ++i)
            found = mending_of(now, line_faults[i], &mending) && !mending.whole_line;
        if (!found)
            break;
        text.replace(mending.start, mending.end - mending.start, mending.text);
    }
    return text;
}

Mending change_to(const DraftLine& line, const std::string& text)
{
    auto continues_character = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    const unsigned char* old = line.text;
    const auto* now = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t shorter = line.length < text.size() ? line.length : text.size();
    std::size_t head = 0;
    while (head < shorter && old[head] == now[head])
        ++head;
    // A character that changes is replaced whole: its first bytes may be
    // the same, and so may its last.
    while (head > 0 && head < line.length && continues_character(old[head]))
        --head;
    std::size_t tail = 0;
    while (tail < shorter - head && old[line.length - 1 - tail] == now[text.size() - 1 - tail])
        ++tail;
    while (tail > 0 && continues_character(old[line.length - tail]))
        --tail;
    return Mending{MEND_WHOLE_LINE, head, line.length - tail, text.substr(head, text.size() - head - tail), false};
}
