// The language server's loop on the library: messages given in bursts, as a
// client sends them, with pauses between; the answers, the rounds of work
// and the documents held compared whole.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server/server.h"
#include "support/lsp_client.h"
#include "support/memory_channel.h"

namespace {

const char A[] = "file:///a/kolvane.txt";
const char B[] = "file:///b/kolvane.txt";

// The documents that each round of work was given.
std::vector<std::set<std::string>> rounds;

void record_round(Session&, const std::set<std::string>& changed)
{
    rounds.push_back(changed);
}

struct Served {
    std::vector<json> answers;
    int status = -1;
    std::vector<std::set<std::string>> rounds;
    Documents documents;
    // The bytes of input that were read.
    std::size_t read = 0;
};

// A burst: messages that the client sends one after the other, without a
// pause.
using Burst = std::vector<json>;

// Serves the bursts, the client pausing after each, then ending its output,
// each read giving at most piece bytes; tells: whether the server can see
// what waits.
Served serve_bursts(const std::vector<Burst>& bursts, std::size_t piece = 65536, bool tells = true,
                    bool output_fails = false)
{
    MemoryInput input;
    input.tells = tells;
    input.piece = piece;
    for (const Burst& burst : bursts) {
        for (const json& message : burst)
            input.bytes += framed(message.dump());
        input.pauses.push_back(input.bytes.size());
    }
    MemoryOutput output;
    output.fails = output_fails;
    static Reader reader;
    start_reader(reader, memory_input(input));
    Session session;
    start_session(session, memory_output(output));
    session.round_work = record_round;
    rounds.clear();
    Served served;
    served.status = serve(session, reader);
    EXPECT_EQ(session.internal_errors, 0u);
    std::vector<std::string> bodies;
    EXPECT_TRUE(split_messages(output.bytes, &bodies)) << output.bytes;
    for (const std::string& body : bodies)
        served.answers.push_back(json::parse(body));
    served.rounds = rounds;
    served.documents = session.documents;
    served.read = input.at;
    return served;
}

json initialize_with(const json& encodings)
{
    json capabilities = json::object();
    if (!encodings.is_null())
        capabilities["general"] = {{"positionEncodings", encodings}};
    return request(1, "initialize", {{"processId", nullptr}, {"capabilities", capabilities}});
}

const json INITIALIZE = initialize_with(nullptr);
const json INITIALIZED = notification("initialized");
const json SHUTDOWN = request("down", "shutdown", nullptr);
const json EXIT = notification("exit");

json did_open(const std::string& uri, const std::string& text, int version = 1)
{
    return notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", uri}, {"languageId", "kolvane"}, {"version", version}, {"text", text}}}});
}

json did_change(const std::string& uri, int version, const std::vector<json>& changes)
{
    return notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                                   {"contentChanges", json::array_t(changes.begin(), changes.end())}});
}

// A change of the range from start to end (each [line, character]).
json replace(const std::vector<int>& start, const std::vector<int>& end, const std::string& text)
{
    return {{"range",
             {{"start", {{"line", start[0]}, {"character", start[1]}}}, {"end", {{"line", end[0]}, {"character", end[1]}}}}},
            {"text", text}};
}

json did_close(const std::string& uri)
{
    return notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

json cancel(const json& id)
{
    return notification("$/cancelRequest", {{"id", id}});
}

// The ids that the answers answer, and the error code of each (0: a result).
std::vector<std::pair<json, int>> ids_and_codes(const std::vector<json>& answers)
{
    std::vector<std::pair<json, int>> out;
    for (const json& answer : answers)
        out.push_back({answer["id"], answer.contains("error") ? answer["error"]["code"].get<int>() : 0});
    return out;
}

using Answered = std::vector<std::pair<json, int>>;

}  // namespace

// The changes a burst brings are taken together: one round for all, given
// each document changed once, however the bytes come; a pause ends the
// round.
TEST(LspServer, ABurstOfChangesMakesOneRound)
{
    std::vector<Burst> bursts = {
        {INITIALIZE, INITIALIZED, did_open(A, "a"), did_change(A, 2, {replace({0, 1}, {0, 1}, "b")}),
         did_change(A, 3, {replace({0, 2}, {0, 2}, "c")}), did_change(A, 4, {replace({0, 3}, {0, 3}, "d")}),
         did_open(B, "x"), did_change(A, 5, {replace({0, 0}, {0, 1}, "A")})},
        {did_change(B, 2, {replace({0, 1}, {0, 1}, "y")}), did_change(B, 3, {replace({0, 2}, {0, 2}, "z")})},
        {SHUTDOWN, did_close(A), EXIT},
    };
    Served served = serve_bursts(bursts, 7);
    EXPECT_EQ(served.rounds, (std::vector<std::set<std::string>>{{A, B}, {B}}));
    EXPECT_EQ(served.documents.open.at(A).text, "Abcd");
    EXPECT_EQ(served.documents.open.at(A).version, 5);
    EXPECT_EQ(served.documents.open.at(B).text, "xyz");
    EXPECT_EQ(served.status, LSP_STATUS_SHUT_DOWN);
}

// Where what waits cannot be told (Windows, on what is not a pipe), a round
// follows whatever was read: here, a byte at a time, each change.
TEST(LspServer, WithoutLookingAheadEachChangeIsARound)
{
    std::vector<Burst> bursts = {{INITIALIZE, did_open(A, "a"), did_change(A, 2, {replace({0, 1}, {0, 1}, "b")}),
                                  did_open(B, "x"), did_close(A), SHUTDOWN, EXIT}};
    Served served = serve_bursts(bursts, 1, false);
    EXPECT_EQ(served.rounds, (std::vector<std::set<std::string>>{{A}, {A}, {B}, {A}}));
    EXPECT_EQ(served.documents.open.count(A), 0u);
    EXPECT_EQ(served.status, LSP_STATUS_SHUT_DOWN);
}

TEST(LspServer, ACancelReachesARequestNotYetAnswered)
{
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        Answered answered;
    };
    const Case cases[] = {
        {"in the same burst", {{INITIALIZE, request(2, "venoskal/nothing"), cancel(2)}}, {{1, 0}, {2, -32800}}},
        {"a string id", {{INITIALIZE, request("two", "venoskal/nothing"), cancel("two")}},
         {{1, 0}, {"two", -32800}}},
        // 2 and "2" are two ids.
        {"another id's", {{INITIALIZE, request(2, "venoskal/nothing"), cancel("2")}}, {{1, 0}, {2, -32601}}},
        {"after a pause: answered already", {{INITIALIZE, request(2, "venoskal/nothing")}, {cancel(2)}},
         {{1, 0}, {2, -32601}}},
        {"a request of the lifecycle", {{INITIALIZE, SHUTDOWN, cancel("down")}}, {{1, 0}, {"down", -32800}}},
        {"answered before the cancel, by a notification between",
         {{INITIALIZE, request(2, "venoskal/nothing"), INITIALIZED, cancel(2)}}, {{1, 0}, {2, -32601}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids_and_codes(serve_bursts(c.bursts).answers), c.answered);
    }
}

// Requests wait for the input to pause, but never past a notification that
// came after them: each sees the lifecycle and the documents as they were
// when it came.
TEST(LspServer, RequestsAreAnsweredInTheirPlace)
{
    Served after_shutdown = serve_bursts({{INITIALIZE, INITIALIZED, SHUTDOWN, did_open(A, "a")}});
    EXPECT_EQ(ids_and_codes(after_shutdown.answers), (Answered{{1, 0}, {"down", 0}}));
    EXPECT_EQ(after_shutdown.documents.open.count(A), 0u);
    // exit answers what came before it.
    Served exited = serve_bursts({{INITIALIZE, request(2, "venoskal/nothing"), EXIT, request(3, "shutdown")}});
    EXPECT_EQ(ids_and_codes(exited.answers), (Answered{{1, 0}, {2, -32601}}));
    EXPECT_EQ(exited.status, LSP_STATUS_NOT_SHUT_DOWN);
}

TEST(LspServer, PendingRequestsAreBounded)
{
    Burst burst = {INITIALIZE};
    int last = 1 + static_cast<int>(PENDING_REQUEST_LIMIT) + 5;
    for (int id = 2; id <= last; ++id)
        burst.push_back(request(id, "venoskal/nothing"));
    burst.push_back(cancel(2));
    burst.push_back(cancel(last));
    Answered answered = ids_and_codes(serve_bursts({burst}).answers);
    // The oldest were answered to make room: 1 to 7 before the cancels came.
    Answered expected = {{1, 0}};
    for (int id = 2; id < last; ++id)
        expected.push_back({id, -32601});
    expected.push_back({last, -32800});
    EXPECT_EQ(answered, expected);
}

TEST(LspServer, ExitStatuses)
{
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int status;
    };
    const Case cases[] = {
        {"shutdown, then exit", {{INITIALIZE, SHUTDOWN}, {EXIT}}, 0},
        {"exit alone", {{EXIT}}, 1},
        {"exit after initialize", {{INITIALIZE, INITIALIZED, EXIT}}, 1},
        {"the input ended after shutdown", {{INITIALIZE, SHUTDOWN}}, 0},
        {"the input ended without it", {{INITIALIZE}}, 1},
        {"no input", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serve_bursts(c.bursts).status, c.status);
    }
}

// A client that no longer reads ends the server at its first answer,
// whatever else it sent.
TEST(LspServer, AFailedWriteEndsTheServer)
{
    Burst burst = {INITIALIZE};
    for (int id = 2; id < 200; ++id)
        burst.push_back(request(id, "venoskal/nothing"));
    std::vector<Burst> bursts = {burst, {did_open(A, "a")}};
    Served served = serve_bursts(bursts, 65536, true, true);
    EXPECT_EQ(served.status, LSP_STATUS_NOT_SHUT_DOWN);
    EXPECT_TRUE(served.answers.empty());
    EXPECT_TRUE(served.documents.open.empty());
}

// The unit agreed at initialize counts the characters of every change.
TEST(LspServer, ChangesCountInTheUnitAgreed)
{
    struct Case {
        json encodings;
        // The range of the "a" after U+1F600, in that unit.
        std::vector<int> start;
        std::vector<int> end;
    };
    const Case cases[] = {
        {nullptr, {0, 2}, {0, 3}},
        {{"utf-16"}, {0, 2}, {0, 3}},
        {{"utf-8"}, {0, 4}, {0, 5}},
        {{"utf-32", "utf-8"}, {0, 1}, {0, 2}},
        {{"utf-7", "utf-8"}, {0, 4}, {0, 5}},
        {{"utf-7"}, {0, 2}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encodings.dump());
        Served served = serve_bursts({{initialize_with(c.encodings), did_open(A, "\xF0\x9F\x98\x80" "ab"),
                                       did_change(A, 2, {replace(c.start, c.end, "A")})}});
        EXPECT_EQ(served.documents.open.at(A).text, "\xF0\x9F\x98\x80" "Ab");
    }
}
