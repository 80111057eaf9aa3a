/*
 * Runs the server's message loop. serve takes framed messages from the reader and hands each body
 * to receive_message. That function answers a malformed message at once, handles a notification
 * right away, and queues a request in session.pending. Queued requests are answered in arrival
 * order by answer_pending: before any notification other than a cancel, when the queue is full, at
 * the end of input, or in run_round. run_round runs once no more input is waiting, and it then
 * hands the documents changed since the last round to round_work. Every answer passes through
 * send, and a failed write, an exit, or the end of input ends the loop.
 */
#include "server/server.h"

#include <exception>
#include <utility>

#include "output/output.h"
#include "server/channel.h"
#include "server/methods.h"
#include "server/notes.h"

namespace {

// cancelRequest and exit are handled here rather than by the method table. initialize is the only
// request taken before initialization.
constexpr char CANCEL_REQUEST[] = "$/cancelRequest";
constexpr char EXIT[] = "exit";
constexpr char INITIALIZE[] = "initialize";

// A message's params; null when it has none, or null.
const json* params_of(const json& message)
{
    const json* params = member(message, "params");
    // An explicit "params": null counts as no params, so a handler sees null.
    return params != nullptr && !params->is_null() ? params : nullptr;
}

// Writes one message to the client; a failed write ends the loop, since
// the client can no longer be answered.
void send(Session& session, const std::string& body)
{
    // After the loop has ended, whether by exit or by a failed write, every later answer is
    // dropped unsent.
    if (session.ended)
        return;
    if (!write_message(session.output, body)) {
        note(NOTE_WRITE_FAILED);
        session.ended = true;
        // The status reads as not shut down even if shutdown had already been answered.
        session.status = LSP_STATUS_NOT_SHUT_DOWN;
    }
}

// Runs a method's handler; what it throws (nothing should) is told, and a
// request answered with InternalError.
void run_handler(Session& session, const Method& method, const json& id, const json* params)
{
    // Only a std::exception is caught here. For a notification, the note and the count are all
    // that follow, since nothing is sent.
    try {
        method.handle(session, id, params);
    } catch (const std::exception& error) {
        ++session.internal_errors;
        note(NOTE_INTERNAL_ERROR, {method.name, error.what()});
        if (method.request)
            answer_error(session, id, INTERNAL_ERROR, std::string("the server failed: ") + error.what());
    }
}

// Answers one request, as the lifecycle stands now.
void handle_request(Session& session, const json& request)
{
    // Both lookups are dereferenced unchecked. This is sound because receive_message queues only a
    // message whose id is an integer or a string and whose method is a string.
    const json& id = *member(request, "id");
    const std::string& name = *as_string(member(request, "method"));
    const json* params = params_of(request);
    // The lifecycle is checked before the method table. So an unknown method before initialize
    // gets ServerNotInitialized, and after shutdown every request gets InvalidRequest, however
    // well known.
    if (session.lifecycle == LIFECYCLE_AWAITING_INITIALIZE && name != INITIALIZE) {
        answer_error(session, id, SERVER_NOT_INITIALIZED, "the server is not initialized: initialize first");
        return;
    }
    if (session.lifecycle == LIFECYCLE_SHUT_DOWN) {
        answer_error(session, id, INVALID_REQUEST, "the server is shut down: only exit is taken");
        return;
    }
    const Method* method = find_method(name);
    // A notification's name sent as a request is answered as not found.
    if (method == nullptr || !method->request) {
        answer_error(session, id, METHOD_NOT_FOUND, "no such method");
        return;
    }
    // "params": 5 gets InvalidParams here. A null was already removed by params_of.
    if (params != nullptr && !params->is_object() && !params->is_array()) {
        answer_error(session, id, INVALID_PARAMS, "params is neither an object nor an array");
        return;
    }
    run_handler(session, *method, id, params);
}

// Marks the waiting request whose id the cancel names, to be answered as
// cancelled in its turn; one already answered, or unknown, is passed over.
void cancel_request(Session& session, const json* params)
{
    const json* id = params != nullptr ? member(*params, "id") : nullptr;
    if (!is_id(id)) {
        note(NOTE_WRONG_PARAMS, {CANCEL_REQUEST, "params.id is neither an integer nor a string"});
        return;
    }
    // Ids are compared as JSON values, so 1 and "1" do not match. Every waiting request with that
    // id is marked, and one no longer queued is untouched.
    for (PendingRequest& waiting : session.pending)
        if (*member(waiting.message, "id") == *id)
            waiting.cancelled = true;
}

// Answers the oldest request waiting.
void answer_oldest(Session& session)
{
    // The request leaves the queue before it is handled, so it is no longer queued while its
    // handler runs.
    PendingRequest oldest = std::move(session.pending.front());
    session.pending.pop_front();
    // A cancelled request never reaches its handler and is answered RequestCancelled under its own
    // id.
    if (oldest.cancelled)
        answer_error(session, *member(oldest.message, "id"), REQUEST_CANCELLED, "cancelled by the client");
    else
        handle_request(session, oldest.message);
}

// Handles a notification, after the requests that came before it.
void handle_notification(Session& session, const std::string& name, const json* params)
{
    // A cancel is taken before the queue is emptied. Otherwise the requests it names would already
    // be answered.
    if (name == CANCEL_REQUEST) {
        cancel_request(session, params);
        return;
    }
    // The requests that came earlier are answered first, so a request sent before a didChange sees
    // the text from before the change.
    answer_pending(session);
    if (name == EXIT) {
        session.ended = true;
        session.status = session.lifecycle == LIFECYCLE_SHUT_DOWN ? LSP_STATUS_SHUT_DOWN : LSP_STATUS_NOT_SHUT_DOWN;
        return;
    }
    const Method* method = find_method(name);
    // An unknown notification, "$/" ones among them, is passed over.
    if (method == nullptr || method->request || method->handle == nullptr)
        return;
    // A notification gets no answer, so before initialize it is only noted. After shutdown it is
    // dropped without a note.
    if (session.lifecycle == LIFECYCLE_AWAITING_INITIALIZE) {
        note(NOTE_BEFORE_INITIALIZE, {name});
        return;
    }
    if (session.lifecycle == LIFECYCLE_SHUT_DOWN)
        return;
    // A notification's handler is given a null id.
    run_handler(session, *method, json(), params);
}

// Refuses a message that is not a request or a notification of JSON-RPC
// 2.0, by its id when it has one.
void refuse_message(Session& session, const json* id)
{
    note(NOTE_NOT_JSON_RPC);
    // The id is echoed only when it is an integer or a string; otherwise the error carries null.
    answer_error(session, is_id(id) ? *id : json(), INVALID_REQUEST,
                 "not a JSON-RPC 2.0 request or notification: \"jsonrpc\": \"2.0\", an integer or string id, "
                 "a string method");
}

}  // namespace

void start_session(Session& session, Output output)
{
    session.output = output;
    session.lifecycle = LIFECYCLE_AWAITING_INITIALIZE;
    // UTF-16 is the protocol's default position encoding.
    session.encoding = ENCODING_UTF16;
    session.documents.open.clear();
    session.documents.changed.clear();
    session.checks.clear();
    session.pending.clear();
    session.round_work = publish_diagnostics;
    session.ended = false;
    session.status = LSP_STATUS_NOT_SHUT_DOWN;
    session.internal_errors = 0;
}

void receive_message(Session& session, const std::string& body)
{
    json message;
    // A message that could not be parsed has no id to read, so its error carries null.
    switch (parse_json(body, &message)) {
    case PARSED:
        break;
    case PARSED_NOT_JSON:
        note(NOTE_NOT_JSON);
        answer_error(session, json(), PARSE_ERROR, "the message is not JSON");
        return;
    case PARSED_TOO_DEEP:
        note(NOTE_TOO_DEEP, {std::to_string(JSON_DEPTH_LIMIT), std::to_string(JSON_VALUE_LIMIT)});
        answer_error(session, json(), INVALID_REQUEST,
                     "the message nests deeper than " + std::to_string(JSON_DEPTH_LIMIT) + " or holds more than " +
                         std::to_string(JSON_VALUE_LIMIT) + " values");
        return;
    }
    const json* id = member(message, "id");
    const std::string* version = as_string(member(message, "jsonrpc"));
    const json* method = member(message, "method");
    // The version is checked first, so even a response without "jsonrpc": "2.0" is refused.
    if (version == nullptr || *version != "2.0") {
        refuse_message(session, id);
        return;
    }
    // A message is a response when it has no method, an id, and a result or an error. It gets no
    // answer.
    if (method == nullptr && id != nullptr && (member(message, "result") != nullptr || member(message, "error") != nullptr)) {
        note(NOTE_RESPONSE);
        return;
    }
    const std::string* name = as_string(method);
    // "id": null is present but is neither an integer nor a string, so the message is refused and
    // answered with a null id.
    if (name == nullptr || (id != nullptr && !is_id(id))) {
        refuse_message(session, id);
        return;
    }
    if (id == nullptr) {
        handle_notification(session, *name, params_of(message));
        return;
    }
    // When the queue is full, its oldest request is answered first, so the queue never grows past
    // the limit.
    if (session.pending.size() >= PENDING_REQUEST_LIMIT)
        answer_oldest(session);
    session.pending.push_back(PendingRequest{std::move(message), false});
}

void answer_pending(Session& session)
{
    while (!session.pending.empty())
        answer_oldest(session);
}

void run_round(Session& session)
{
    answer_pending(session);
    // The set is swapped out empty before the work runs. A document changed during the work lands
    // in the next round.
    if (session.documents.changed.empty())
        return;
    std::set<std::string> changed;
    changed.swap(session.documents.changed);
    if (session.round_work != nullptr)
        session.round_work(session, changed);
}

void answer(Session& session, const json& id, const json& result)
{
    send(session, result_message(id, result));
}

void answer_error(Session& session, const json& id, int code, const std::string& text)
{
    send(session, error_message(id, code, text));
}

void notify(Session& session, const std::string& body)
{
    send(session, body);
}

int serve(Session& session, Reader& reader)
{
    std::string body;
    std::string value;
    // body, value and length are reused on every pass. value holds a rejected Content-Length, and
    // length holds the size of a message too large to take.
    std::uint64_t length = 0;
    while (!session.ended) {
        switch (take_message(reader, &body, &value, &length)) {
        case TAKEN_MESSAGE:
            try {
                // Catching here keeps a single message from ending the server.
                receive_message(session, body);
            } catch (const std::exception& error) {
                // (Memory, when there is none left to read a message into.)
                ++session.internal_errors;
                note(NOTE_INTERNAL_ERROR, {"a message", error.what()});
            }
            break;
        case TAKEN_NOTHING_YET:
            // Every message that had come is handled: the round's work,
            // unless more wait, which then join this round.
            if (!reader.input.waiting(reader.input.context))
                run_round(session);
            if (!session.ended && !fill_reader(reader)) {
                // A clean end of input between messages is not noted. The queued requests are
                // still answered before the loop ends.
                if (reader.failed)
                    note(NOTE_READ_FAILED);
                else if (reader_within_message(reader))
                    note(NOTE_ENDED_WITHIN);
                answer_pending(session);
                session.ended = true;
                session.status = session.lifecycle == LIFECYCLE_SHUT_DOWN ? LSP_STATUS_SHUT_DOWN : LSP_STATUS_NOT_SHUT_DOWN;
            }
            break;
        case TAKEN_TOO_LARGE:
            note(NOTE_TOO_LARGE, {std::to_string(length), std::to_string(MESSAGE_SIZE_LIMIT)});
            // The dropped message's id was never read, so the error carries null.
            answer_error(session, json(), INVALID_REQUEST,
                         "a message of " + std::to_string(length) + " bytes, more than the " +
                             std::to_string(MESSAGE_SIZE_LIMIT) + " taken: dropped");
            break;
        case TAKEN_NOT_A_HEADER:
            // Framing problems are only noted, never answered.
            note(NOTE_NOT_A_HEADER);
            break;
        case TAKEN_LINE_TOO_LONG:
            note(NOTE_LINE_TOO_LONG);
            break;
        case TAKEN_NO_LENGTH:
            note(NOTE_NO_LENGTH);
            break;
        case TAKEN_BAD_LENGTH:
            note(NOTE_BAD_LENGTH, {value});
            break;
        }
    }
    return session.status;
}

int run_language_server()
{
    start_channel();
    // (The reader holds a piece of input: kept off the stack.)
    static Reader reader;
    start_reader(reader, standard_input());
    Session session;
    start_session(session, standard_output());
    int status = serve(session, reader);
    stream_complete(STANDARD_ERROR);
    return status;
}
