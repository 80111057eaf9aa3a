// The language server's checks of its documents: each open document checked
// whole, as venoskal-make --check checks a draft, through a cache of its
// lines' own checks, and every fault published as a diagnostic at its place
// in the unit agreed with the client.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "draft/draft_check.h"
#include "server/documents.h"
#include "server/line_cache.h"

struct Session;

// What the server keeps of a document's last check.
struct DocumentCheck {
    // The revision of the text it checked (0: none yet).
    std::uint64_t revision = 0;
    LineCache cache;
    LineIndex index;
    DraftTally tally{};
    // The draft's one fault was of the whole draft (not UTF-8 text, no
    // lines): nothing is told of its lines or rows.
    bool whole_fault = false;
    // The diagnostics, as the JSON of the items of their array.
    std::string diagnostics;
    std::int64_t diagnostic_count = 0;
};

// The checks of the open documents, by URI.
using DocumentChecks = std::map<std::string, DocumentCheck>;

// The check of the open document uri, made first if its text changed since
// the last; null when it is not open. Throws only for want of memory.
DocumentCheck* current_check(Session& session, const std::string& uri);

// The work of a round: each document changed is checked and its
// diagnostics published, with its version; a document no longer open has
// its diagnostics cleared.
void publish_diagnostics(Session& session, const std::set<std::string>& changed);
