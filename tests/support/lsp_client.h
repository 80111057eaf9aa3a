// A scripted client of venoskal-make --lsp: the real binary (or
// VENOSKAL_MAKE_COMMAND, such as the Windows build under Wine) started with
// pipes for its standard input and output, messages written to it framed
// as the protocol frames them, its answers read back with a time limit, so
// that a server that hangs fails the test rather than blocking it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct LspClient {
    pid_t pid = -1;
    // Our ends of the server's standard input and output.
    int to_server = -1;
    int from_server = -1;
    // The server's standard error, a file read at the end.
    int errors = -1;
    // Bytes read from the server and not yet taken as a message.
    std::string unread;
    // The status it ended with, once it has.
    std::optional<int> status;

    LspClient() = default;
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;
    // A server still running when the test ends (it failed) is killed.
    ~LspClient();
};

// How long a test waits for an answer or for the server to end.
std::chrono::milliseconds lsp_patience();

// Starts venoskal-make with args (by default --lsp) as client's server.
void start_lsp(LspClient& client, const std::vector<std::string>& args = {"--lsp"});

// The message framed as the protocol frames it: "Content-Length: N", a
// blank line, then the body, each header line ended with CR LF.
std::string framed(const std::string& body);

// Writes bytes to the server's standard input as they are; fails the test
// when they cannot be written in time (a server that does not read).
void send_bytes(LspClient& client, const std::string& bytes);

// Writes a message: message's JSON, framed.
void send_message(LspClient& client, const nlohmann::json& message);

// A request and a notification of JSON-RPC 2.0.
nlohmann::json request(const nlohmann::json& id, const std::string& method,
                       const nlohmann::json& params = nlohmann::json::object());
nlohmann::json notification(const std::string& method, const nlohmann::json& params = nlohmann::json::object());

// The next message from the server, whose framing must be exact
// ("Content-Length: N\r\n\r\n", then N bytes of JSON); none, with a failure
// of the test, when none comes in time, or when it is not so framed.
std::optional<nlohmann::json> receive(LspClient& client);

// The next message that is not the publishing of diagnostics, which the
// server sends whenever a document changed: for tests of other methods.
std::optional<nlohmann::json> receive_past_diagnostics(LspClient& client);

// An error answer's expected JSON.
nlohmann::json error_answer(const nlohmann::json& id, int code);

// Compares what an answer holds with the expected, the error's message
// left out (its wording is the server's own).
void expect_answer(const std::optional<nlohmann::json>& answer, const nlohmann::json& expected);

// Closes the server's standard input.
void close_input(LspClient& client);

// Waits for the server to end (the test fails, and the server is killed,
// when it does not in time); returns its exit status, or -1 when a signal
// ended it. Anything it wrote on standard output after the messages taken
// fails the test.
int wait_for_end(LspClient& client);

// The server's standard error, once it has ended (on Windows, its CR LF
// newlines made LF).
std::string errors_of(LspClient& client);

// initialize with the capabilities given, and its answer.
std::optional<nlohmann::json> initialize(LspClient& client, const nlohmann::json& capabilities = nlohmann::json::object());
