// textDocument/codeAction: a quick fix for each fault in the range asked
// that has an obvious mending, and a fix of every such fault in the
// document at once (source.fixAll).
#pragma once

#include "server/protocol.h"

struct Session;

// The method's name, and what initialize says of it (codeActionProvider).
extern const char CODE_ACTION[];
json code_action_provider();

// Answers a codeAction request: its actions, or null for a document that is
// not open.
void code_action(Session& session, const json& id, const json* params);
