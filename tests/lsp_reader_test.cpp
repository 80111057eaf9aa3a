// The language server's reader of messages: each table's input given to it
// in pieces of several sizes, since a pipe gives bytes as they come, and
// what it finds compared whole, to the end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/framing.h"
#include "support/lsp_client.h"
#include "support/memory_channel.h"

namespace {

// What the reader found, one string each: "message BODY" (a body of more
// than 64 bytes by its size), "too large N", "not a header", "line too
// long", "no length", "bad length VALUE"; and at the end of the input
// "end", or "end within a message".
std::vector<std::string> events_of(std::string bytes, std::size_t piece)
{
    MemoryInput memory;
    memory.bytes = std::move(bytes);
    // The memory input gives its bytes in pieces of this size, so a header, its CR LF or a body
    // can be cut at any place.
    memory.piece = piece;
    // The same Reader serves every call, and start_reader hands it the new input before anything
    // is taken, so each run reads only its own bytes.
    static Reader reader;
    start_reader(reader, memory_input(memory));
    std::vector<std::string> events;
    std::string body;
    std::string value;
    std::uint64_t length = 0;
    for (;;) {
        // A fill comes only when nothing can be taken, so every message already read is taken
        // first. The loop ends only at the return below, when fill_reader finds no more input.
        switch (take_message(reader, &body, &value, &length)) {
        case TAKEN_MESSAGE:
            // A large body is told by its size, so a test at MESSAGE_SIZE_LIMIT compares "message
            // of N bytes" and not all of its spaces.
            events.push_back(body.size() <= 64 ? "message " + body
                                               : "message of " + std::to_string(body.size()) + " bytes");
            break;
        case TAKEN_NOTHING_YET:
            if (!fill_reader(reader)) {
                // "Content-Len" alone ends within a message, but "hello\r\n" ends between
                // messages: after "not a header", just "end".
                events.push_back(reader_within_message(reader) ? "end within a message" : "end");
                return events;
            }
            break;
        case TAKEN_TOO_LARGE:
            // length holds the size the header claimed, here larger than the reader keeps.
            events.push_back("too large " + std::to_string(length));
            break;
        case TAKEN_NOT_A_HEADER:
            events.push_back("not a header");
            break;
        case TAKEN_LINE_TOO_LONG:
            events.push_back("line too long");
            break;
        case TAKEN_NO_LENGTH:
            events.push_back("no length");
            break;
        case TAKEN_BAD_LENGTH:
            // value is the text after the colon with its blanks, so "Content-Length: abc" gives "
            // abc", and the event reads "bad length  abc" with two spaces.
            events.push_back("bad length " + value);
            break;
        }
    }
}

// name is only for the trace. events lists every event in order, the last being "end" or "end
// within a message".
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
};

// Runs each case with pieces of each size.
void expect_events(const std::vector<Case>& cases, std::initializer_list<std::size_t> pieces)
{
    // Every case runs once for each piece size and must tell the same each time: pieces of 1 cut
    // the input at every byte, and 65536 gives short input whole.
    for (const Case& c : cases)
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            EXPECT_EQ(events_of(c.bytes, piece), c.events);
        }
}

// Far past the longest header line: the cases below show that a line of 1024 bytes before its CR
// LF is read (1021 x's and ": y"), and one of 1025 is not.
const std::string LONG_LINE(5000, 'x');

}  // namespace

// Names in any case, other headers passed over, LF without CR, blank lines between messages, and a
// body taken by its length alone, though it holds CR LF and a header.
TEST(LspReader, MessagesAsClientsFrameThem)
{
    expect_events(
        {
            {"two messages", framed("{}") + framed("[1]"), {"message {}", "message [1]", "end"}},
            {"nothing", "", {"end"}},
            {"a body of no bytes", framed(""), {"message ", "end"}},
            {"a header in other cases, and a Content-Type",
             "content-LENGTH: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
             {"message {}", "end"}},
            {"the Content-Type first", "Content-Type: x\r\nContent-Length:2\r\n\r\n{}", {"message {}", "end"}},
            {"header lines ended with LF alone", "Content-Length: 2\n\n{}", {"message {}", "end"}},
            {"blanks around the length", "Content-Length: \t 2 \r\n\r\n{}", {"message {}", "end"}},
            {"blank lines between messages", framed("1") + "\r\n\r\n" + framed("2"), {"message 1", "message 2", "end"}},
            {"a body that holds CR LF and headers", framed("a\r\nContent-Length: 1\r\n\r\nb"),
             {"message a\r\nContent-Length: 1\r\n\r\nb", "end"}},
        },
        {1, 2, 3, 7, 65536});
}

// After each fault the reader goes on to the next header, and bad lines in a row are told once. A
// length of 3 before {"a":1} gives the body {"a; the rest, :1}, runs into the next header and is
// told as not a header.
TEST(LspReader, BrokenFramingIsPassedOverToTheNextMessage)
{
    expect_events(
        {
            {"a line that is not a header", "hello\r\n" + framed("{}"), {"not a header", "message {}", "end"}},
            {"several, told once", "hello\r\nworld: {\r\n\r\n" + framed("{}"), {"not a header", "message {}", "end"}},
            {"bytes run into the next header", "{\"x\":1}" + framed("{}"), {"not a header", "message {}", "end"}},
            {"a header without the length", "Content-Type: x\r\n\r\n{\"a\":1}" + framed("{}"),
             {"no length", "message {}", "end"}},
            {"a length that is not a number", "Content-Length: abc\r\n\r\n{}" + framed("[]"),
             {"bad length  abc", "message []", "end"}},
            {"a negative length", "Content-Length: -1\r\n\r\n" + framed("[]"), {"bad length  -1", "message []", "end"}},
            {"a length with a point", "Content-Length: 1.5\r\n\r\n" + framed("[]"),
             {"bad length  1.5", "message []", "end"}},
            {"no length at all", "Content-Length:\r\n\r\n" + framed("[]"), {"bad length ", "message []", "end"}},
            {"a length beyond 64 bits", "Content-Length: 18446744073709551616\r\n\r\n" + framed("[]"),
             {"bad length  18446744073709551616", "message []", "end"}},
            {"a body shorter than its length says, and the rest",
             "Content-Length: 3\r\n\r\n{\"a\":1}" + framed("[]"),
             {"message {\"a", "not a header", "message []", "end"}},
            {"a header line too long", LONG_LINE + "\r\n" + framed("{}"), {"line too long", "message {}", "end"}},
            {"a header line too long, a header at its end", LONG_LINE + framed("{}"),
             {"line too long", "message {}", "end"}},
            {"a header line just short enough", std::string(1021, 'x') + ": y\r\n\r\n" + framed("{}"),
             {"no length", "message {}", "end"}},
            {"a header line one byte too long", std::string(1022, 'x') + ": y\r\n\r\n" + framed("{}"),
             {"line too long", "message {}", "end"}},
            {"a zero byte in a header's name", std::string("Content") + '\0' + "Length: 2\r\n\r\n{}" + framed("[]"),
             {"not a header", "message []", "end"}},
        },
        {1, 3, 64, 65536});
}

// A length far past the limit is told at once, before any body; the input then ends before the
// claimed bytes, so it ends within a message.
TEST(LspReader, TheEndOfTheInput)
{
    expect_events(
        {
            {"within a header", "Content-Len", {"end within a message"}},
            {"after the header", "Content-Length: 10\r\n", {"end within a message"}},
            {"within a body", "Content-Length: 10\r\n\r\n{}", {"end within a message"}},
            {"after garbage", "hello\r\n", {"not a header", "end"}},
            {"a length claimed and never sent", "Content-Length: 1000000000000000\r\n\r\nabc",
             {"too large 1000000000000000", "end within a message"}},
        },
        {1, 65536});
}

// A message is kept up to MESSAGE_SIZE_LIMIT bytes; one byte more, and it
// is dropped, and the next one read. (Made in place: each copy of so many
// bytes costs.)
TEST(LspReader, MessagesUpToTheLimit)
{
    for (std::uint64_t size : {MESSAGE_SIZE_LIMIT, MESSAGE_SIZE_LIMIT + 1}) {
        SCOPED_TRACE(size);
        std::string input = "Content-Length: " + std::to_string(size) + "\r\n\r\n";
        // Room for the spaces and the message after them, so the string is not grown again as they
        // are put in.
        input.reserve(input.size() + size + 32);
        input.append(size, ' ');
        // The message after the body shows that the reader finds the next header whether the large
        // body was kept or dropped.
        input += framed("{}");
        std::vector<std::string> expected = {size == MESSAGE_SIZE_LIMIT
                                                 ? "message of " + std::to_string(size) + " bytes"
                                                 : "too large " + std::to_string(size),
                                             "message {}", "end"};
        // The input is moved, not copied, into events_of.
        EXPECT_EQ(events_of(std::move(input), 65536), expected);
    }
}
