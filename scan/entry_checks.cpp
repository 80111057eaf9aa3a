#include "scan/entry_checks.h"

#include "common/messages.h"

namespace {

// What a byte is to the searches of the checks; most bytes are nothing to
// them, and one table lookup passes over those.
enum ByteKind : unsigned char { PLAIN, STRING_END, TAB, COLON, SEMICOLON, SLASH };

struct ByteKinds {
    ByteKind of[256];
};

constexpr ByteKinds make_byte_kinds()
{
    ByteKinds kinds{};
    auto set = [&kinds](char c, ByteKind kind) { kinds.of[static_cast<unsigned char>(c)] = kind; };
    set('\0', STRING_END);
    set('\t', TAB);
    set(':', COLON);
    set(';', SEMICOLON);
    set('/', SLASH);
    return kinds;
}

constexpr ByteKinds BYTE_KINDS = make_byte_kinds();

// The reason of each check, in the order of EntryCheck.
const char* const REASONS[ENTRY_CHECK_COUNT] = {
    REASON_TAB,          REASON_START_MARK, REASON_COLON,         REASON_HEADER_END,
    REASON_TWO_SEMICOLONS, REASON_EMPTY_ITEM, REASON_CLOSING_SLASH, REASON_UNKNOWN_KEY,
};

}  // namespace

EntryVerdict check_entry_line(const char* text, int length)
{
    const unsigned char* line = reinterpret_cast<const unsigned char*>(text);

    // One pass finds what the searches of the checks look for. The searches
    // stop at the first zero byte, as the report shows the line only up to it.
    const unsigned char* tab = nullptr;
    const unsigned char* inner_colon = nullptr;
    const unsigned char* first_semicolon = nullptr;
    const unsigned char* second_semicolon = nullptr;
    const unsigned char* first_slash = nullptr;
    const unsigned char* empty_item = nullptr;
    const unsigned char* p = line;
    for (;; ++p) {
        ByteKind kind = BYTE_KINDS.of[*p];
        if (kind == PLAIN)
            continue;
        if (kind == STRING_END)
            break;
        switch (kind) {
        case TAB:
            if (tab == nullptr)
                tab = p;
            break;
        case COLON:
            if (inner_colon == nullptr && p != line)
                inner_colon = p;
            break;
        case SEMICOLON:
            if (first_semicolon == nullptr)
                first_semicolon = p;
            else if (second_semicolon == nullptr)
                second_semicolon = p;
            break;
        case SLASH:
            if (first_slash == nullptr)
                first_slash = p;
            else if (empty_item == nullptr && p[-1] == '/')
                empty_item = p - 1;
            break;
        default:
            break;
        }
    }
    const unsigned char* seen_end = p;

    EntryVerdict verdict{};
    auto fails = [&verdict, line](EntryCheck check, const unsigned char* at) {
        verdict.failed |= 1u << check;
        verdict.at[check] = static_cast<int>(at - line);
    };
    if (tab != nullptr)
        fails(CHECK_NO_TAB, tab);
    if (line[0] != ':')
        fails(CHECK_START_MARK, line);
    if (inner_colon != nullptr)
        fails(CHECK_ONE_COLON, inner_colon);
    // A line without any "/" (":あ;" alone) has no header end either: it is
    // missing where the searches ended, or at the CR.
    if (first_slash == nullptr) {
        const unsigned char* cr = line + length - 1;
        fails(CHECK_HEADER_END, seen_end < cr ? seen_end : cr);
    } else if (first_slash == line || first_slash[-1] != ';') {
        fails(CHECK_HEADER_END, first_slash);
    }
    if (second_semicolon != nullptr)
        fails(CHECK_ONE_SEMICOLON, second_semicolon);
    if (empty_item != nullptr)
        fails(CHECK_NO_EMPTY_ITEM, empty_item);
    // By position: the last byte before the CR, even past a zero byte. A
    // blank line has none, and its CR stands for it.
    const unsigned char* last = length >= 2 ? line + length - 2 : line;
    if (length < 2 || *last != '/')
        fails(CHECK_CLOSING_SLASH, last);

    // The two bytes after the start mark; once the checks above pass, the
    // first "/" stands at position 2 or later, before any zero byte, so both
    // are non-zero. (A complete line holds at least CR LF and the zero byte
    // after it, so both lie in the buffer.)
    verdict.key[0] = text[1];
    verdict.key[1] = text[2];
    verdict.key[2] = '\0';
    verdict.row = find_row(verdict.key);
    if (verdict.row < 0)
        fails(CHECK_ROW_KEY, line + 1);
    return verdict;
}

EntryCheck first_failed_check(const EntryVerdict& verdict)
{
    for (int check = 0; check < ENTRY_CHECK_COUNT; ++check)
        if ((verdict.failed & 1u << check) != 0)
            return static_cast<EntryCheck>(check);
    return ENTRY_CHECK_COUNT;
}

const char* reason_of(EntryCheck check)
{
    return REASONS[check];
}
