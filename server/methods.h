// The methods the language server knows, each with its handler: the
// lifecycle and the documents' notifications.
#pragma once

#include <string>

#include "server/protocol.h"

struct Session;

struct Method {
    const char* name;
    // A request is answered by its handler (answer, answer_error); a
    // notification is not.
    bool request;
    // params: the message's, or null when it has none. Null: nothing to do.
    void (*handle)(Session& session, const json& id, const json* params);
};

// The method of that name; null for one the server does not know.
const Method* find_method(const std::string& name);
