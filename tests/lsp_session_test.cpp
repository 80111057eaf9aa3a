// venoskal-make --lsp through the real binary and its pipes, as an editor
// runs it: the lifecycle and its statuses, each error code, broken framing
// that the next message survives, and the position encoding agreed. Each
// answer is compared whole (an error's wording left out), and standard
// error whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/lsp_client.h"
#include "support/tool_runner.h"

using json = nlohmann::json;

namespace {

// Every note the server writes to standard error starts with this, so the expected error text in
// the tests below is built from it and compared whole.
const std::string NOTE = "venoskal-make --lsp: ";

// 64 MiB of a document, escaped at twice its size, and 1 MiB more.
const std::uint64_t LARGEST_MESSAGE = (std::uint64_t{128} << 20) + (std::uint64_t{1} << 20);

// shutdown's result is null; the id is the string "down" that the tests give shutdown, so this
// matches only an answer to that request.
const json SHUTDOWN_ANSWER = {{"jsonrpc", "2.0"}, {"id", "down"}, {"result", nullptr}};

// What the client sends: a message's JSON, or bytes as they are.
struct Sent {
    // When this is null, send_all sends bytes exactly as they are; otherwise bytes is ignored and
    // the message is framed.
    json message;
    std::string bytes;
};

// The message is left null so the raw bytes go out as given: framing is the caller's, whether it
// is well formed or broken on purpose.
Sent bytes(const std::string& raw)
{
    return Sent{json(), raw};
}

// Everything is gathered into one string and sent with a single send_bytes, so the server finds it
// all waiting at once.
void send_all(LspClient& client, const std::vector<Sent>& sent)
{
    // All in one write, as a burst.
    std::string all;
    for (const Sent& one : sent)
        all += one.message.is_null() ? one.bytes : framed(one.message.dump());
    send_bytes(client, all);
}

// The default params (null processId, empty capabilities) say nothing of encodings, so they get
// INITIALIZE_ANSWER. Any params are passed through unchecked, even ones that are not an object, so
// the error cases can use them.
Sent initialize_request(const json& params = {{"processId", nullptr}, {"capabilities", json::object()}})
{
    return {request(1, "initialize", params), ""};
}

// initialize's answer, when the client has said nothing of encodings or
// UTF-16.
const json INITIALIZE_ANSWER = {
    {"jsonrpc", "2.0"},
    {"id", 1},
    {"result",
     {{"capabilities",
       {{"positionEncoding", "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"documentSymbolProvider", true},
        {"hoverProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}}}},
      {"serverInfo", {{"name", "venoskal-make"}, {"version", VENOSKAL_TEST_VERSION}}}}}};

}  // namespace

TEST(LspSession, Lifecycle)
{
    LspClient client;
    start_lsp(client);
    // Offering only UTF-16 agrees on the same encoding as offering none, so the expected answer is
    // unchanged.
    json capabilities = {{"general", {{"positionEncodings", {"utf-16"}}}}};
    expect_answer(initialize(client, capabilities), INITIALIZE_ANSWER);
    send_message(client, notification("initialized"));
    send_message(client, request("down", "shutdown", nullptr));
    expect_answer(receive(client), SHUTDOWN_ANSWER);
    send_message(client, notification("exit"));
    // Status 0 needs both steps: shutdown answered, then exit.
    EXPECT_EQ(wait_for_end(client), 0);
    EXPECT_EQ(errors_of(client), "");
}

TEST(LspSession, ExitStatuses)
{
    struct Case {
        const char* name;
        std::vector<Sent> sent;
        std::vector<json> answers;
        int status;
    };
    // Status 0 comes only where shutdown was answered before the input ended. An exit without
    // shutdown, even before initialize, gives 1, as does input that simply ends.
    const Case cases[] = {
        {"exit without shutdown", {initialize_request(), {notification("exit"), ""}}, {}, 1},
        {"exit before initialize", {{notification("exit"), ""}}, {}, 1},
        {"shutdown, then the input ends", {initialize_request(), {request("down", "shutdown"), ""}}, {}, 0},
        {"the input ends", {initialize_request()}, {}, 1},
        {"nothing at all", {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LspClient client;
        start_lsp(client);
        send_all(client, c.sent);
        // The answers, read so that nothing is left; their contents are
        // another test's.
        for (const Sent& sent : c.sent) {
            // Only messages that carry an id are requests, so one answer is read for each.
            // Notifications such as exit get none, and waiting for one would block.
            if (sent.message.contains("id")) {
                EXPECT_TRUE(receive(client));
            }
        }
        // Ending the server's input lets it finish in the cases without exit; where exit was sent,
        // the server may already have stopped.
        close_input(client);
        EXPECT_EQ(wait_for_end(client), c.status);
        EXPECT_EQ(errors_of(client), "");
    }
}

TEST(LspSession, EachErrorCode)
{
    struct Case {
        const char* name;
        std::vector<Sent> sent;
        std::vector<json> answers;
        std::string errors;
    };
    // A null result is what shutdown returns, so answered(5) is the expected answer when request 5
    // is a shutdown.
    auto answered = [](const json& id) { return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", nullptr}}; };
    // processId 7 is a valid integer, so in these cases only the capabilities decide the outcome.
    auto params = [](const json& capabilities) { return json{{"processId", 7}, {"capabilities", capabilities}}; };
    // The codes are the standard JSON-RPC and LSP ones. -32002 is a request before initialize and
    // -32601 an unknown method. -32600 is an invalid request and -32602 invalid params. -32700 is
    // a parse error and -32800 a cancelled request. When the id cannot be read, the error answer
    // has a null id.
    const Case cases[] = {
        {"a request before initialize", {{request(5, "shutdown"), ""}}, {error_answer(5, -32002)}, ""},
        {"an unknown one before initialize", {{request(5, "venoskal/nothing"), ""}}, {error_answer(5, -32002)}, ""},
        {"an unknown request", {initialize_request(), {request(5, "venoskal/nothing"), ""}},
         {json(), error_answer(5, -32601)}, ""},
        {"a $/ request", {initialize_request(), {request(5, "$/progress"), ""}}, {json(), error_answer(5, -32601)},
         ""},
        {"a notification's method asked as a request", {initialize_request(), {request(5, "exit"), ""}},
         {json(), error_answer(5, -32601)}, ""},
        {"a request after shutdown",
         {initialize_request(), {request("down", "shutdown"), ""}, {request(5, "shutdown"), ""}},
         {json(), answered("down"), error_answer(5, -32600)}, ""},
        {"initialize twice", {initialize_request(), initialize_request()}, {json(), error_answer(1, -32600)}, ""},
        {"not JSON", {bytes(framed("{\"jsonrpc\": \"2.0\", \"id\": 5,"))}, {error_answer(nullptr, -32700)},
         NOTE + "a message that is not JSON: answered with a parse error\n"},
        {"JSON that is not UTF-8", {bytes(framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"\xff\"}"))},
         {error_answer(nullptr, -32700)}, NOTE + "a message that is not JSON: answered with a parse error\n"},
        {"JSON-RPC 1.0", {{{{"jsonrpc", "1.0"}, {"id", 5}, {"method", "shutdown"}}, ""}}, {error_answer(5, -32600)},
         NOTE + "a message that is not a JSON-RPC 2.0 request or notification: refused\n"},
        {"an array", {bytes(framed("[1]"))}, {error_answer(nullptr, -32600)},
         NOTE + "a message that is not a JSON-RPC 2.0 request or notification: refused\n"},
        {"an id that is a fraction", {bytes(framed("{\"jsonrpc\":\"2.0\",\"id\":1.5,\"method\":\"shutdown\"}"))},
         {error_answer(nullptr, -32600)}, NOTE + "a message that is not a JSON-RPC 2.0 request or notification: refused\n"},
        {"a method that is a number", {{{{"jsonrpc", "2.0"}, {"id", 5}, {"method", 5}}, ""}},
         {error_answer(5, -32600)}, NOTE + "a message that is not a JSON-RPC 2.0 request or notification: refused\n"},
        {"nested too deep", {bytes(framed(std::string(100, '[') + std::string(100, ']')))},
         {error_answer(nullptr, -32600)}, NOTE + "a message nested deeper than 64 or holding more than 1048576 values: refused\n"},
        {"capabilities that are not an object", {initialize_request(params(5))}, {error_answer(1, -32602)}, ""},
        {"no capabilities", {initialize_request({{"processId", 7}})}, {error_answer(1, -32602)}, ""},
        {"params that are not an object", {initialize_request(json::array())}, {error_answer(1, -32602)}, ""},
        {"params that are a string", {initialize_request("x")}, {error_answer(1, -32602)}, ""},
        {"a process that is not a number", {initialize_request({{"processId", "x"}, {"capabilities", json::object()}})},
         {error_answer(1, -32602)}, ""},
        {"encodings that are not a list", {initialize_request(params({{"general", {{"positionEncodings", "utf-8"}}}}))},
         {error_answer(1, -32602)}, ""},
        {"an encoding that is not a string", {initialize_request(params({{"general", {{"positionEncodings", {8}}}}}))},
         {error_answer(1, -32602)}, ""},
        // Refused, it leaves the server uninitialized: it may be sent again.
        {"initialize again after a refusal", {initialize_request(params(5)), initialize_request()},
         {error_answer(1, -32602), INITIALIZE_ANSWER}, ""},
        {"a cancel that comes before the answer",
         {initialize_request(), {request(5, "venoskal/nothing"), ""}, {notification("$/cancelRequest", {{"id", 5}}), ""}},
         {json(), error_answer(5, -32800)}, ""},
        {"notifications unknown, or of $/",
         {initialize_request(), {notification("venoskal/nothing"), ""}, {notification("$/progress"), ""},
          {notification("workspace/didChangeConfiguration", {{"settings", nullptr}}), ""},
          {request(5, "venoskal/nothing"), ""}},
         {json(), error_answer(5, -32601)}, ""},
        {"a response, and the server asked nothing",
         {initialize_request(), {{{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}, ""}, {request(5, "shutdown"), ""}},
         {json(), answered(5)}, NOTE + "a response, and the server asked nothing: passed over\n"},
        {"a notification of the wrong types",
         {initialize_request(),
          {notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", "file:///k.txt"}, {"languageId", "kolvane"}, {"version", "one"}, {"text", ""}}}}),
           ""},
          {request(5, "shutdown"), ""}},
         {json(), answered(5)},
         NOTE + "textDocument/didOpen: params.textDocument.version is not an integer: passed over\n"},
        {"a notification before initialize",
         {{notification("textDocument/didClose", {{"textDocument", {{"uri", "file:///k.txt"}}}}), ""}}, {},
         NOTE + "textDocument/didClose before initialize: passed over\n"},
        // What a note quotes of the client's is cut, and its controls shown.
        {"a long URI, not open",
         {initialize_request(),
          {notification("textDocument/didClose", {{"textDocument", {{"uri", "file:///" + std::string(300, 'x')}}}}), ""}},
         {json()}, NOTE + "textDocument/didClose: file:///" + std::string(192, 'x') + "... is not open: passed over\n"},
        {"a URI with an escape, not open",
         {initialize_request(), {notification("textDocument/didSave", {{"textDocument", {{"uri", "file:///\x1b[2J"}}}}), ""}},
         {json()}, NOTE + "textDocument/didSave: file:///␛[2J is not open: passed over\n"},
        {"a cancel of the wrong type", {initialize_request(), {notification("$/cancelRequest", {{"id", nullptr}}), ""}},
         {json()}, NOTE + "$/cancelRequest: params.id is neither an integer nor a string: passed over\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (An answer given as null is initialize's, looked at elsewhere.)
        LspClient client;
        start_lsp(client);
        send_all(client, c.sent);
        // One answer is read for each entry, nulls included, so each expected answer is compared
        // with the answer in its own position.
        for (const json& expected : c.answers) {
            std::optional<json> answer = receive(client);
            if (!expected.is_null())
                expect_answer(answer, expected);
        }
        close_input(client);
        // The exit status is not checked here; only the answers and the notes matter.
        wait_for_end(client);
        // Standard error is compared whole, so a missing note fails the case, and so does an extra
        // one.
        EXPECT_EQ(errors_of(client), c.errors);
    }
}

// Whatever comes before it, the next well-framed message is answered.
TEST(LspSession, BrokenFramingThenAnAnswer)
{
    struct Case {
        const char* name;
        std::string bytes;
        // Answers before shutdown's.
        std::vector<json> answers;
        std::string errors;
    };
    // Every byte value from 0 to 255, including line ends and bytes that are not UTF-8, and
    // nothing that forms a Content-Length header.
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        every_byte += static_cast<char>(c);
    // The note for bytes the server skips over. The Content-Length it stops at is shutdown's
    // header, which follows straight after.
    const std::string passed = NOTE + "bytes that are not a message's header: passed over up to the next Content-Length\n";
    // In "a body shorter than its length says", the length 2 takes {" as the whole body, which
    // fails to parse. The rest, jsonrpc":"2.0"}, is then not a header and is skipped up to
    // shutdown's Content-Length, so both notes appear, in that order.
    const Case cases[] = {
        {"a line that is not a header", "hello\r\n", {}, passed},
        {"bytes without a line end", "hello", {}, passed},
        {"every byte", every_byte, {}, passed},
        {"a header without the length", "Content-Type: x\r\n\r\n{}", {},
         NOTE + "a message's header without Content-Length: passed over up to the next one\n"},
        {"a length that is not a number", "Content-Length: 12ab\r\n\r\n{}", {},
         NOTE + "Content-Length \" 12ab\" is not a number of bytes: passed over up to the next Content-Length\n"},
        {"a header line too long", std::string(100000, 'x') + "\r\n", {},
         NOTE + "a header line longer than 1024 bytes: passed over up to the next Content-Length\n"},
        {"not JSON", framed("{oops"), {error_answer(nullptr, -32700)},
         NOTE + "a message that is not JSON: answered with a parse error\n"},
        {"a body shorter than its length says", "Content-Length: 2\r\n\r\n{\"jsonrpc\":\"2.0\"}",
         {error_answer(nullptr, -32700)},
         NOTE + "a message that is not JSON: answered with a parse error\n" + passed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LspClient client;
        start_lsp(client);
        // initialize comes first, so the shutdown after the broken bytes is accepted.
        EXPECT_TRUE(initialize(client));
        // The broken bytes and shutdown go in one write, so shutdown's header comes directly after
        // them, with no line end between.
        send_all(client, {bytes(c.bytes), {request("down", "shutdown"), ""}});
        for (const json& expected : c.answers)
            expect_answer(receive(client), expected);
        expect_answer(receive(client), SHUTDOWN_ANSWER);
        send_message(client, notification("exit"));
        // Status 0 shows that the broken bytes neither stopped the server nor upset its lifecycle.
        EXPECT_EQ(wait_for_end(client), 0);
        EXPECT_EQ(errors_of(client), c.errors);
    }
}

// A message larger than the server keeps is read and dropped, and the next
// one answered; a length claimed and never sent ends with the input.
TEST(LspSession, AnEnormousContentLength)
{
    {
        SCOPED_TRACE("one byte more than is kept, all sent");
        LspClient client;
        start_lsp(client);
        EXPECT_TRUE(initialize(client));
        // LARGEST_MESSAGE is 134217728 + 1048576 = 135266304 bytes, so the claim here is
        // 135266305.
        std::uint64_t length = LARGEST_MESSAGE + 1;
        send_bytes(client, "Content-Length: " + std::to_string(length) + "\r\n\r\n");
        // The refusal comes as soon as the header is read, before any of the body is sent.
        expect_answer(receive(client), error_answer(nullptr, -32600));
        std::string piece(1 << 20, 'x');
        // The body goes in 1 MiB pieces with the last one cut to what remains. For 135266305 bytes
        // that is 129 full pieces and then a single byte.
        for (std::uint64_t sent = 0; sent < length; sent += piece.size())
            send_bytes(client, piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - sent))));
        // shutdown being answered shows the dropped body was counted to the exact byte; one byte
        // off would break the header that follows.
        send_message(client, request("down", "shutdown"));
        expect_answer(receive(client), SHUTDOWN_ANSWER);
        send_message(client, notification("exit"));
        EXPECT_EQ(wait_for_end(client), 0);
        EXPECT_EQ(errors_of(client), NOTE + "a message of " + std::to_string(length) + " bytes, more than the " +
                                         std::to_string(LARGEST_MESSAGE) + " bytes taken: dropped\n");
    }
    {
        SCOPED_TRACE("a petabyte claimed");
        LspClient client;
        start_lsp(client);
        // A length of 10^15 is claimed, but only 1 MiB of it is sent.
        send_bytes(client, "Content-Length: 1000000000000000\r\n\r\n" + std::string(1 << 20, 'x'));
        expect_answer(receive(client), error_answer(nullptr, -32600));
        close_input(client);
        // The input ends partway through the claimed body with no shutdown, so the status is 1 and
        // a second note follows the first.
        EXPECT_EQ(wait_for_end(client), 1);
        EXPECT_EQ(errors_of(client), NOTE + "a message of 1000000000000000 bytes, more than the " +
                                         std::to_string(LARGEST_MESSAGE) + " bytes taken: dropped\n" + NOTE +
                                         "the input ended within a message\n");
    }
}

TEST(LspSession, PositionEncodingAgreed)
{
    struct Case {
        json capabilities;
        const char* encoding;
    };
    // The server takes the first encoding in the client's list that it supports. Names are matched
    // exactly, so "UTF-8" is not taken and the server falls back to UTF-16.
    const Case cases[] = {
        {{{"general", {{"positionEncodings", {"utf-16"}}}}}, "utf-16"},
        {{{"general", {{"positionEncodings", {"utf-8"}}}}}, "utf-8"},
        {{{"general", {{"positionEncodings", {"utf-32", "utf-8"}}}}}, "utf-32"},
        {{{"general", {{"positionEncodings", {"utf-8", "utf-32", "utf-16"}}}}}, "utf-8"},
        // None given: UTF-16, which every client has.
        {json::object(), "utf-16"},
        {{{"general", json::object()}}, "utf-16"},
        {{{"general", {{"positionEncodings", json::array()}}}}, "utf-16"},
        // Only those the server has are taken.
        {{{"general", {{"positionEncodings", {"utf-7", "utf-32"}}}}}, "utf-32"},
        {{{"general", {{"positionEncodings", {"UTF-8"}}}}}, "utf-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities.dump());
        LspClient client;
        start_lsp(client);
        std::optional<json> answer = initialize(client, c.capabilities);
        ASSERT_TRUE(answer);
        // Only the agreed encoding is checked; the rest of the answer is LspSession.Lifecycle's
        // concern.
        EXPECT_EQ((*answer)["result"]["capabilities"]["positionEncoding"], c.encoding);
        // The input ends without shutdown. The status is not looked at; the wait only lets the
        // process finish.
        close_input(client);
        wait_for_end(client);
    }
}

namespace {

// A figure of /proc/PID/status, in KiB; -1 when it has none.
long status_kib(pid_t pid, const std::string& name)
{
    // This is Linux's /proc. A line reads like "VmHWM:    1234 kB".
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // Matching the name together with its colon keeps one field's name from matching a longer name
    // that starts the same way. std::stol skips the spaces and stops at " kB".
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stol(line.substr(name.size() + 1));
    // -1 also comes back when the file cannot be opened, for instance once the process is gone.
    return -1;
}

// Whether the process sleeps (waits for input), as /proc/PID/stat says.
bool sleeping(pid_t pid)
{
    // /proc/PID/stat holds the command name in parentheses, and that name may itself contain
    // spaces or ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' ends the name, and the one-letter state follows it after a space. "S" is the
    // state of a sleep that can be interrupted, as when blocked on a read.
    std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && text.compare(name_end + 1, 3, " S ") == 0;
}

}  // namespace

// A message is gathered as its bytes come: a length claimed takes no memory
// until it is sent.
TEST(PosixLspSession, MemoryFollowsTheBytesSent)
{
    LspClient client;
    start_lsp(client);
    EXPECT_TRUE(initialize(client));
    // VmHWM is the peak resident size so far, taken after initialize so that the startup memory is
    // left out of the difference.
    long before = status_kib(client.pid, "VmHWM");
    // The claimed length is exactly the largest kept, so the message is accepted rather than
    // dropped, yet only 1 MiB of its body is sent.
    send_bytes(client, "Content-Length: " + std::to_string(LARGEST_MESSAGE) + "\r\n\r\n" + std::string(1 << 20, 'x'));
    // Until it has read what was sent, and waits for more.
    for (int tries = 0; tries < 1000 && !sleeping(client.pid); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // After the polling (at most 1000 tries of 2 ms) comes a further 50 ms before the peak is
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long peak = status_kib(client.pid, "VmHWM");
    // 16 MiB is far below the 129 MiB claimed, so the check fails if the server set memory aside
    // from the header's length.
    EXPECT_LT(peak - before, 16 * 1024) << "resident KiB before " << before << ", after " << peak;
#if !defined(__SANITIZE_ADDRESS__) && !VENOSKAL_UNDER_QEMU
    // (The sanitizers' own reservations make the address space huge, and
    // under QEMU it is the emulator's.)
    EXPECT_LT(status_kib(client.pid, "VmPeak"), 100 * 1024);
#endif
    // The input ends within the message with no shutdown, so the status is 1, as in the petabyte
    // case.
    close_input(client);
    EXPECT_EQ(wait_for_end(client), 1);
}
