// The language server's messages on the wire: each a header of lines
// ("Content-Length: N", then a blank line, each line ended with CR LF) and N
// bytes of JSON. The reader takes the bytes as they come, in pieces of any
// size, and finds its way back to the next message after anything broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the client's bytes come from: standard input, or memory in the
// tests and the fuzzer.
struct Input {
    // Reads up to size bytes into buffer, waiting for one if none is there:
    // the count read, 0 at the end of the input, -1 when reading fails.
    long (*read)(void* context, unsigned char* buffer, std::size_t size);
    // Whether a read would return at once: bytes wait, or the input ended.
    // False where that cannot be told.
    bool (*waiting)(void* context);
    void* context;
};

// Where the answers go: standard output, or memory.
struct Output {
    // Writes all size bytes; false when they could not be written.
    bool (*write)(void* context, const char* bytes, std::size_t size);
    void* context;
};

// A header line (without its CR LF) longer than this is not a header: the
// longest that a client sends, "Content-Type: application/vscode-jsonrpc;
// charset=utf-8", is 55 bytes.
constexpr std::size_t HEADER_LINE_LIMIT = 1024;

// The largest message kept: room for a document at its limit (64 MiB, see
// documents.h) written in JSON with every character escaped at twice its
// size (a line end as "\n", a kana as "\u3042"), and for the rest of the
// message. A larger one is read and dropped in pieces of READ_PIECE_SIZE.
constexpr std::uint64_t MESSAGE_SIZE_LIMIT = (std::uint64_t{128} << 20) + (std::uint64_t{1} << 20);

// The bytes read from the input at a time.
constexpr std::size_t READ_PIECE_SIZE = 65536;

// What the reader found in the bytes it has.
enum Taken {
    // A whole message: its body.
    TAKEN_MESSAGE,
    // The reader needs more bytes: fill_reader.
    TAKEN_NOTHING_YET,
    // A message longer than MESSAGE_SIZE_LIMIT, dropped (length: its length).
    TAKEN_TOO_LARGE,
    // Bytes that are not a header where a message should begin; those up to
    // the next Content-Length header are passed over.
    TAKEN_NOT_A_HEADER,
    // A header line longer than HEADER_LINE_LIMIT.
    TAKEN_LINE_TOO_LONG,
    // A header that ends without a Content-Length.
    TAKEN_NO_LENGTH,
    // A Content-Length that is not a number of bytes (text: the value).
    TAKEN_BAD_LENGTH,
};

// The reader's state between pieces of input.
struct Reader {
    Input input;
    unsigned char piece[READ_PIECE_SIZE];
    std::size_t piece_start;
    std::size_t piece_end;
    // The header line being gathered; of a line too long (line_too_long
    // once bytes were dropped), no more than its last 2 * HEADER_LINE_LIMIT
    // bytes.
    std::string line;
    bool line_too_long;
    // The line is whole, and is taken next.
    bool line_pending;
    // Within a message's header (a header line has been read), its length
    // when it has named one.
    bool in_header;
    bool length_known;
    std::uint64_t length;
    // Passing over bytes up to the next Content-Length header.
    bool lost;
    // Reading the body (kept), or dropping one too large.
    bool in_body;
    bool dropping;
    std::uint64_t left;
    std::string body;
    bool ended;
    bool failed;
};

// Starts reading from input.
void start_reader(Reader& reader, Input input);

// Takes what the bytes read so far hold: a message's body (into body), a
// problem, or nothing yet. The value of a bad Content-Length goes to text,
// the length of a message dropped to *length.
Taken take_message(Reader& reader, std::string* body, std::string* text, std::uint64_t* length);

// Reads the next piece of input, waiting for it. False at the end of the
// input (reader.ended) or when reading failed (reader.failed).
bool fill_reader(Reader& reader);

// Whether the reader is within a message: the input ended in the middle of
// one if it ends now.
bool reader_within_message(const Reader& reader);

// Writes body as one message: its header, then body.
bool write_message(const Output& output, const std::string& body);
