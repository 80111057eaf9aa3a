// What each line's own check gave, kept per document from one round to the
// next, so that a document checked again after an edit checks afresh only
// the lines whose text is new. A line takes a kept check only when its text
// is the same, byte for byte, as the text that check was made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "draft/draft_check.h"
#include "draft/line_check.h"
#include "draft/line_faults.h"
#include "server/documents.h"

// One line's check, kept for its text. Its bytes and faults are kept in the
// cache's stores, in the order the checks were made, so that a text checked
// again reads them from one end to the other.
struct KeptCheck {
    std::uint64_t hash;
    // In the cache's bytes: the line's bytes looked at, then its converted
    // bytes (CR LF left out).
    std::uint32_t start;
    std::uint32_t text_length;
    std::uint32_t converted_length;
    // In the cache's faults: line_faults as the check left them.
    std::uint32_t first_fault;
    std::uint32_t fault_count;
    // The check (of the cache's count) that last used it.
    std::uint32_t used_in;
    // In the cache's alikes: its converted bytes.
    std::uint32_t alike;
    // More bytes of the line followed, not looked at.
    bool cut;
    LineVerdict verdict;
};

// Converted bytes that one kept check or more have, once: a sound line's
// duplicates are the lines whose converted bytes are the same.
struct AlikeBytes {
    std::uint64_t hash;
    // A kept check that has them.
    std::uint32_t kept;
    // The first sound line with them in the check numbered check.
    std::uint32_t check;
    std::int64_t first;
};

// What a line's fault says as a diagnostic, once written: its JSON after
// the number of its first position's line (text, the number of its last
// position's line standing at split), those lines counted from the line
// where the draft line begins. The same for the same text of a line that
// is not the first, in one unit of positions.
struct SaidFault {
    std::string text;
    std::size_t split;
    std::uint64_t start_line;
    std::uint64_t end_line;
};

struct LineCache {
    std::vector<KeptCheck> kept;
    std::vector<unsigned char> bytes;
    std::vector<Fault> faults;
    // What each fault says, once it has been told (its text empty until
    // then), its positions in the session's unit, which is agreed before
    // any document is opened.
    std::vector<SaidFault> said;
    // A table of kept checks by their text's hash: each slot 1 + an index
    // into kept, or 0. Its size is a power of two, more than twice kept's.
    std::vector<std::uint32_t> slots;
    // The converted bytes of the kept checks, and a table of them by their
    // hash: each slot 1 + an index into alikes, or 0.
    std::vector<AlikeBytes> alikes;
    std::vector<std::uint32_t> alike_slots;
    // The text last checked, the start of each of its lines and the kept
    // check that each took (0 for the first line); while a check is made,
    // those of the text checked before it.
    std::string text;
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> lines;
    std::vector<std::size_t> previous_starts;
    std::vector<std::uint32_t> previous;
    // How many bytes the new text has in common with the one checked before,
    // from its start and from its end; the second's lines that lie within
    // them are the first's, moved by the difference of their sizes.
    std::size_t same_start;
    std::size_t same_end;
    std::int64_t moved;
    // Where the search of previous_starts for a line after the change left off.
    std::size_t after;
    // The count of checks made with the cache.
    std::uint32_t checks;
    // In the check last made: the lines that took a kept check, those
    // checked afresh, and the bytes of their kept checks.
    std::int64_t reused;
    std::int64_t checked_afresh;
    std::size_t bytes_used;
};

// Starts a check of text (size bytes) with the cache: it is compared with
// the text checked before, whose lines' checks are the ones taken again.
void start_cached_check(LineCache& cache, const unsigned char* text, std::size_t size);

// The LineChecks of check_draft that take each line's check from cache, or
// check it afresh and keep what it gave, and find the duplicates by the
// kept converted bytes (no line is held for a dictionary); the lines taken
// from index, the text's, if given. Each check of a text starts with
// start_cached_check.
LineChecks cached_line_checks(LineCache& cache, const LineIndex* index = nullptr);

// Ends a check: the kept checks that no line of it took are let go, now
// and then, so that the cache stays within a few times the text's size.
void end_cached_check(LineCache& cache);

// The kept check of a line of the text last checked (1 for the first);
// null for a line that was not checked.
const KeptCheck* kept_check_of_line(const LineCache& cache, std::int64_t line);

// What the fault of line (of the text last checked) says, kept; null when
// the fault is not one the line's check gave. An empty text, when it has
// not been told before, is to be filled.
SaidFault* said_of_fault(LineCache& cache, std::int64_t line, const Fault& fault);
