// Takes any bytes as what a client writes to venoskal-make --lsp, through
// the server's reader, its dispatch and every handler: the first byte sets
// how the input comes (the size of each read, and whether the server can see
// what waits), the rest is the input. Nothing may crash, throw or leak; the
// loop must end (at exit, or at the end of the input) with status 0 or 1;
// every answer must be a framed JSON-RPC 2.0 response, or diagnostics whole
// in their shape; and every document
// held must be UTF-8 (a change placed within a character would split one)
// within the size limit.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "server/server.h"
#include "support/memory_channel.h"

namespace {

std::FILE* quiet = nullptr;

[[noreturn]] void broken(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "venoskal-make --lsp fuzz: %s\n%s\n", what, detail.c_str());
    __builtin_trap();
}

bool is_utf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        int length = next_utf8(bytes + at, text.size() - at, &code);
        if (length < 0)
            return false;
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// A position whose line and character are integers of at least 0.
bool is_position(const json* position)
{
    std::uint64_t count = 0;
    return position != nullptr && as_count(member(*position, "line"), &count) &&
           as_count(member(*position, "character"), &count);
}

// A notification of the server's: diagnostics of a document, each with its
// range, a severity from 1 to 3, a code, and a message.
void check_diagnostics(const json& notification, const std::string& body)
{
    const json* params = member(notification, "params");
    const json* diagnostics = params != nullptr ? as_array(member(*params, "diagnostics")) : nullptr;
    if (params == nullptr || as_string(member(*params, "uri")) == nullptr || diagnostics == nullptr)
        broken("diagnostics without their document or list", body);
    for (const json& diagnostic : *diagnostics) {
        const json* range = member(diagnostic, "range");
        std::int64_t severity = 0;
        if (range == nullptr || !is_position(member(*range, "start")) || !is_position(member(*range, "end")) ||
            !as_integer(member(diagnostic, "severity"), &severity) || severity < 1 || severity > 3 ||
            as_string(member(diagnostic, "code")) == nullptr || as_string(member(diagnostic, "message")) == nullptr)
            broken("a diagnostic that is not whole", body);
    }
}

// One answer: an object of JSON-RPC 2.0 with an id (null only for an error)
// and either a result or an error with an integer code and a message; or
// the server's diagnostics.
void check_answer(const std::string& body)
{
    json answer = json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        broken("an answer that is not a JSON object", body);
    const std::string* version = as_string(member(answer, "jsonrpc"));
    if (version == nullptr || *version != "2.0")
        broken("an answer without \"jsonrpc\": \"2.0\"", body);
    const std::string* method = as_string(member(answer, "method"));
    if (method != nullptr && *method == "textDocument/publishDiagnostics" && member(answer, "id") == nullptr) {
        check_diagnostics(answer, body);
        return;
    }
    const json* id = member(answer, "id");
    const json* result = member(answer, "result");
    const json* error = member(answer, "error");
    if (id == nullptr || (result == nullptr) == (error == nullptr) || member(answer, "method") != nullptr)
        broken("an answer that is not a response", body);
    if (error != nullptr) {
        std::int64_t code = 0;
        if (!as_integer(member(*error, "code"), &code) || as_string(member(*error, "message")) == nullptr)
            broken("an error without its code and message", body);
    } else if (!is_id(id)) {
        broken("a result without an id", body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quiet = std::fopen("/dev/null", "w");
    if (quiet == nullptr)
        broken("cannot open /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    MemoryInput input;
    input.bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    input.piece = (data[0] & 0x7F) == 0 ? 65536 : data[0] & 0x7F;
    input.tells = (data[0] & 0x80) == 0;
    MemoryOutput output;
    static Reader reader;
    start_reader(reader, memory_input(input));
    Session session;
    start_session(session, memory_output(output));
    // The server's notes go nowhere: the fuzzer's own reports stay on
    // standard error.
    std::FILE* shown = stderr;
    stderr = quiet;
    int status = serve(session, reader);
    stderr = shown;

    if (status != 0 && status != 1)
        broken("an exit status other than 0 and 1");
    if (session.internal_errors != 0)
        broken("a handler threw");
    if (!session.pending.empty())
        broken("a request left unanswered");
    std::vector<std::string> bodies;
    if (!split_messages(output.bytes, &bodies))
        broken("output that is not framed messages", output.bytes);
    for (const std::string& body : bodies)
        check_answer(body);
    for (const auto& [uri, document] : session.documents.open) {
        if (document.text.size() > DOCUMENT_SIZE_LIMIT)
            broken("a document over the size limit", uri);
        if (!is_utf8(document.text))
            broken("a document that is no longer UTF-8", uri);
    }
    return 0;
}
