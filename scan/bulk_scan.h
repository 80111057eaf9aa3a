// The bulk scan: finds, 64 bytes at a time, how far a stretch of a block
// holds nothing but sound entry lines of one row, so that the line reader can
// accept them without the line-by-line checks.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes that may be read past the end of the stretch (never taken for its
// own): the buffer holding it must have them.
constexpr std::size_t BULK_SCAN_SLACK = 64;

// bytes[start, end) begins at a line start. Returns the end of a stretch
// from start of complete lines that check_entry_line would accept, whose key
// is lead, trail, and that the line reader would frame as they are (one CR LF,
// at the end; at most LONGEST_LINE bytes), and adds their number to *lines.
// The stretch ends before the first line that breaks the rules of
// bulk_scan_rules.h; a few lines the checks accept do (a tab after a zero
// byte), and the line reader takes those.
using BulkScan = std::size_t (*)(const unsigned char* bytes, std::size_t start, std::size_t end,
                                 unsigned char lead, unsigned char trail, std::int64_t* lines);

// One build of the bulk scan, and whether this processor can run it.
struct BulkScanBuild {
    const char* name;
    BulkScan scan;
    bool runs_here;
};

// Every vector build of the bulk scan in this binary, the widest first.
extern const BulkScanBuild BULK_SCAN_BUILDS[];
extern const int BULK_SCAN_BUILD_COUNT;

// The build the line reader uses: the widest this processor runs, or none,
// and then the line-by-line checks take every line. Without vector code
// mapping chunks in plain integer arithmetic costs more per byte than those
// checks do on long lines.
extern BulkScan chosen_bulk_scan;
