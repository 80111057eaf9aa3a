// Takes any bytes as kolvane.dic through the tool's run, with -m, to
// kolvane.idx: line by line, and with each build of the bulk scan. Every run
// must end as a plain byte-at-a-time model of the tool does, and a
// dictionary they accept must have a sound index.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "common/messages.h"
#include "common/scan_state.h"
#include "fuzz/reference.h"
#include "rows/index_file.h"
#include "rows/row_table.h"
#include "scan/bulk_scan.h"
#include "scan/line_reader.h"
#include "support/files.h"

namespace {

const char OUTPUT_FILE_NAME[] = "stdout.txt";

struct Outcome {
    int status = -1;
    std::string output;
    bool index_exists = false;
    std::string index;
    std::int64_t sizes[ROW_COUNT] = {};
    int last_row = 0;
};

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "venoskal fuzz: %s\n", what);
    __builtin_trap();
}

// One run of the tool, venoskal -m, on the kolvane.dic in the working
// directory, with the bulk scan that chosen_bulk_scan names (or none); what
// it printed is captured in OUTPUT_FILE_NAME.
Outcome run_once()
{
    std::remove(INDEX_FILE_NAME);
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0)
        broken("cannot empty the captured output");
    std::rewind(stdout);

    Outcome outcome;
    char program[] = "venoskal";
    char listing[] = "-m";
    char* argv[] = {program, listing, nullptr};
    try {
        outcome.status = run(2, argv);
    } catch (const RunEnded& ended) {
        outcome.status = ended.status;
        // The process that a run ends would close the dictionary; this one
        // goes on to the next input.
        stop_reading();
    }
    std::fflush(stdout);
    outcome.output = read_file(OUTPUT_FILE_NAME);
    outcome.index_exists = std::filesystem::exists(INDEX_FILE_NAME);
    outcome.index = read_file(INDEX_FILE_NAME);
    for (int i = 0; i < ROW_COUNT; ++i)
        outcome.sizes[i] = row_size[i];
    outcome.last_row = current_row;
    return outcome;
}

std::int64_t field(const std::string& index, int at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(index[static_cast<std::size_t>(at + i)]);
    return bytes == 4 ? static_cast<std::int32_t>(value) : static_cast<std::int64_t>(value);
}

// The index of an accepted dictionary, checked against the dictionary itself.
void check_index(const Outcome& run, const std::uint8_t* data, std::size_t size)
{
    if (!run.index_exists || run.index.size() != ROW_COUNT * INDEX_RECORD_SIZE)
        broken("an accepted dictionary has no index of 420 bytes");

    // The accepted lines: everything before the first 0x1A byte, up to and
    // including its last CR LF (an unfinished line before 0x1A is dropped).
    const auto* mark = static_cast<const std::uint8_t*>(std::memchr(data, 0x1A, size));
    std::size_t cut = mark != nullptr ? static_cast<std::size_t>(mark - data) : size;
    std::size_t total = 0;
    for (std::size_t i = 1; i < cut; ++i)
        if (data[i] == '\n' && data[i - 1] == '\r')
            total = i + 1;
    if (mark == nullptr && total != size)
        broken("accepted a dictionary whose last line has no CR LF");

    std::int64_t start[ROW_COUNT];
    std::int64_t length[ROW_COUNT];
    for (int i = 0; i < ROW_COUNT; ++i) {
        start[i] = field(run.index, i * INDEX_RECORD_SIZE, 4);
        length[i] = field(run.index, i * INDEX_RECORD_SIZE + 4, 2);
        if (length[i] != run.sizes[i] || run.sizes[i] > RECORD_SIZE_MAX)
            broken("a record's size is not the row's size");
        if (i != run.last_row && length[i] > ROW_SIZE_LIMIT)
            broken("a row before the last exceeds the row size limit");
    }
    if (start[0] != 0)
        broken("row 0 does not start at 0");
    for (int i = 0; i + 1 < ROW_COUNT; ++i)
        if (start[i + 1] != start[i] + length[i])
            broken("a row does not start where the one before ends");
    if (start[ROW_COUNT - 1] + length[ROW_COUNT - 1] != static_cast<std::int64_t>(total))
        broken("the rows do not end where the accepted lines end");

    // Every accepted line lies within the record of the row of its key.
    std::size_t line = 0;
    for (std::size_t i = 1; i < total; ++i) {
        if (data[i] != '\n' || data[i - 1] != '\r')
            continue;
        const char key[ROW_KEY_SIZE] = {static_cast<char>(data[line + 1]), static_cast<char>(data[line + 2]), '\0'};
        int row = find_row(key);
        auto at = static_cast<std::int64_t>(line);
        if (row < 0 || at < start[row] || static_cast<std::int64_t>(i) >= start[row] + length[row])
            broken("an accepted line lies outside its row");
        line = i + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Under $TMPDIR, which tools/fuzz points at a folder it removes.
    const char* top = std::getenv("TMPDIR");
    std::string dir = std::string(top != nullptr && *top != '\0' ? top : "/tmp") + "/venoskal-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0)
        broken("cannot make a working directory");
    if (std::freopen(OUTPUT_FILE_NAME, "w+", stdout) == nullptr)
        broken("cannot capture standard output");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    write_file(DICTIONARY_FILE_NAME, std::string(reinterpret_cast<const char*>(data), size));
    BulkScan chosen = chosen_bulk_scan;
    chosen_bulk_scan = nullptr;
    Outcome by_line = run_once();
    ReferenceOutcome model = reference_run(data, size);
    if (by_line.status != model.status || by_line.output != model.output ||
        by_line.index_exists != model.index_written || (model.index_written && by_line.index != model.index))
        broken("the tool and the byte-at-a-time model disagree");
    if (by_line.status != 0 && by_line.status != 71)
        broken("a run ended with a status other than 0 or 71");
    if (by_line.status == 71)
        check_index(by_line, data, size);
    else if (by_line.index_exists)
        broken("a refused dictionary left an index behind");

    // Each build of the bulk scan that this binary has and this processor
    // runs must do exactly what the line-by-line run did.
    for (int i = 0; i < BULK_SCAN_BUILD_COUNT; ++i) {
        if (!BULK_SCAN_BUILDS[i].runs_here)
            continue;
        chosen_bulk_scan = BULK_SCAN_BUILDS[i].scan;
        Outcome bulk = run_once();
        if (bulk.status != by_line.status || bulk.output != by_line.output ||
            bulk.index_exists != by_line.index_exists || bulk.index != by_line.index) {
            std::fprintf(stderr, "venoskal fuzz: with the %s bulk scan\n", BULK_SCAN_BUILDS[i].name);
            broken("the bulk scan and the line-by-line scan disagree");
        }
    }
    chosen_bulk_scan = chosen;
    return 0;
}
