/*
 * Defines the texts of the server's notes and writes one note as a line on standard error. The
 * format is copied byte by byte, and each "%s" takes the next value, first cut by shortened and
 * then added through append_shown. The finished line goes out in one print_utf8 call.
 */
#include "server/notes.h"

#include "draft/shown_text.h"
#include "output/output.h"

// The definitions carry extern because a const array at namespace scope would otherwise be
// internal to this file, and notes.h declares them for other files. The number of "%s" in each
// text must match the values its callers pass: NOTE_WRONG_PARAMS takes two, NOTE_NOT_JSON none.
extern const char NOTE_NOT_A_HEADER[] = "bytes that are not a message's header: passed over up to the next Content-Length";
extern const char NOTE_LINE_TOO_LONG[] =
    "a header line longer than 1024 bytes: passed over up to the next Content-Length";
extern const char NOTE_NO_LENGTH[] = "a message's header without Content-Length: passed over up to the next one";
extern const char NOTE_BAD_LENGTH[] =
    "Content-Length \"%s\" is not a number of bytes: passed over up to the next Content-Length";
extern const char NOTE_TOO_LARGE[] = "a message of %s bytes, more than the %s bytes taken: dropped";
extern const char NOTE_ENDED_WITHIN[] = "the input ended within a message";
extern const char NOTE_READ_FAILED[] = "reading standard input failed: the server ends";
extern const char NOTE_WRITE_FAILED[] = "writing standard output failed: the server ends";
extern const char NOTE_NOT_JSON[] = "a message that is not JSON: answered with a parse error";
extern const char NOTE_TOO_DEEP[] = "a message nested deeper than %s or holding more than %s values: refused";
extern const char NOTE_NOT_JSON_RPC[] = "a message that is not a JSON-RPC 2.0 request or notification: refused";
extern const char NOTE_RESPONSE[] = "a response, and the server asked nothing: passed over";
extern const char NOTE_BEFORE_INITIALIZE[] = "%s before initialize: passed over";
extern const char NOTE_WRONG_PARAMS[] = "%s: %s: passed over";
extern const char NOTE_ALREADY_OPEN[] = "%s: %s is open already: its new text taken";
extern const char NOTE_NOT_OPEN[] = "%s: %s is not open: passed over";
extern const char NOTE_CHANGE_NOT_OPEN[] = "%s: %s is not open: its changes passed over up to a whole text";
extern const char NOTE_DOCUMENT_TOO_LARGE[] = "%s: %s is larger than 64 MiB: no longer held";
extern const char NOTE_VERSION_NOT_AFTER[] = "%s: %s: version %s is not above the one held: taken all the same";
extern const char NOTE_RANGE_OUTSIDE[] = "%s: %s: a range past the end of the text: taken at its end";
extern const char NOTE_RANGE_REVERSED[] = "%s: %s: a range that ends before it starts: taken the other way round";
extern const char NOTE_INTERNAL_ERROR[] = "%s: an error of the server's own (%s): answered with InternalError";
extern const char NOTE_CHECK_FAILED[] = "%s: the check failed (%s): no diagnostics published";

namespace {

constexpr char NOTE_START[] = "venoskal-make --lsp: ";

// text cut to at most NOTE_QUOTE_LIMIT bytes, at the start of a UTF-8
// character, with "..." after it when cut.
std::string shortened(const std::string& text)
{
    // A text of exactly 200 bytes is kept whole, with no "...".
    if (text.size() <= NOTE_QUOTE_LIMIT)
        return text;
    std::size_t end = NOTE_QUOTE_LIMIT;
    // Back to the start of a character: before its continuation bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

}  // namespace

void note(const char* format, std::initializer_list<std::string> values)
{
    std::string line = NOTE_START;
    // Once the values run out, a further "%s" fails the test below and is copied as it stands.
    const std::string* value = values.begin();
    for (const char* at = format; *at != '\0'; ++at) {
        // at[1] can be read whenever at[0] is '%', since at worst it is the terminating NUL.
        if (at[0] == '%' && at[1] == 's' && value != values.end()) {
            // A client's text, shown as a report shows a draft's.
            std::string quoted = shortened(*value++);
            append_shown(line, reinterpret_cast<const unsigned char*>(quoted.data()), quoted.size());
            // This step moves past the '%', and the loop's own step then moves past the 's'.
            ++at;
        } else {
            // A '%' not followed by 's' is copied like any other byte.
            line += *at;
        }
    }
    line += '\n';
    print_utf8(STANDARD_ERROR, line.data(), line.size());
}
