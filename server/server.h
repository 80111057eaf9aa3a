// The language server of venoskal-make --lsp: its state, the loop that
// reads the client's messages and answers them, and the rounds of work that
// the documents' changes cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "server/diagnostics.h"
#include "server/documents.h"
#include "server/framing.h"
#include "server/protocol.h"

// Where the server stands in the protocol's lifecycle.
enum Lifecycle { LIFECYCLE_AWAITING_INITIALIZE, LIFECYCLE_RUNNING, LIFECYCLE_SHUT_DOWN };

// Requests wait for the input to pause, so that a cancel read meanwhile
// reaches them; past this many the oldest is answered, whatever follows.
constexpr std::size_t PENDING_REQUEST_LIMIT = 64;

// The exit statuses: after shutdown, and when the client ends without it.
constexpr int LSP_STATUS_SHUT_DOWN = 0;
constexpr int LSP_STATUS_NOT_SHUT_DOWN = 1;

struct Session;

// A request read, not yet answered.
struct PendingRequest {
    json message;
    // A cancel came for it: it is answered as cancelled, in its turn.
    bool cancelled;
};

// The work of a round: the documents changed since the last (open or not)
// are checked here (publish_diagnostics).
using RoundWork = void (*)(Session& session, const std::set<std::string>& changed);

struct Session {
    Output output;
    Lifecycle lifecycle;
    // The unit of positions agreed at initialize.
    PositionEncoding encoding;
    Documents documents;
    // What the last check of each open document gave.
    DocumentChecks checks;
    // Requests read, not yet answered, in the order they came.
    std::deque<PendingRequest> pending;
    RoundWork round_work;
    // The loop is to end, with this status.
    bool ended;
    int status;
    // Messages whose handling threw (it should not: every member's type is
    // checked first), each answered with InternalError.
    std::uint64_t internal_errors;
};

// A new session that answers on output.
void start_session(Session& session, Output output);

// Takes the body of one message: a request waits in pending; a
// notification is handled at once, after the requests that came before it
// (a cancel marks the one it names).
void receive_message(Session& session, const std::string& body);

// Answers the requests waiting, in order.
void answer_pending(Session& session);

// The round of work, once no more input waits: the requests waiting are
// answered, then the documents changed since the last round are taken, all
// at once, to the round's work.
void run_round(Session& session);

// Answers a request: its result, or an error.
void answer(Session& session, const json& id, const json& result);
void answer_error(Session& session, const json& id, int code, const std::string& text);

// Sends a notification, its JSON already written.
void notify(Session& session, const std::string& body);

// Serves the client whose messages reader reads until exit or the end of
// the input; returns the exit status. Never ends the process, nor throws.
int serve(Session& session, Reader& reader);

// venoskal-make --lsp: serves the client on standard input and output;
// returns the exit status.
int run_language_server();
