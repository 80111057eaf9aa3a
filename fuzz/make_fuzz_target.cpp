// Takes any bytes as a draft, kolvane.txt, through venoskal-make's run. A
// run that writes must write a dictionary that venoskal accepts with the
// same index; a run that finds faults writes nothing. For a draft that
// converts without a fault of its own (UTF-8 throughout, every character in
// CP932, no zero byte or U+001A), venoskal-make must write exactly when
// venoskal accepts the dictionary that the plain way makes (each line
// converted, CR LF, the lines stably sorted by row), and write that. And
// each mending of a line's fault takes its fault away and adds none, as the
// checks find the mended line; all of them at once leave none that has one.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/make_run.h"
#include "app/run.h"
#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/line_check.h"
#include "draft/mending.h"
#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "rows/row_table.h"
#include "scan/line_reader.h"
#include "support/files.h"

namespace {

const char DRAFT_NAME[] = "kolvane.txt";
const char CAPTURED[] = "captured.txt";

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "venoskal-make fuzz: %s\n", what);
    __builtin_trap();
}

struct Made {
    int status = -1;
    bool dictionary_written = false;
    bool index_written = false;
    std::string dictionary;
    std::string index;
};

// venoskal-make on the draft in the working folder, its standard error
// captured in a file rather than shown: the stream stderr names is swapped
// for the file's, which is buffered, as the tool's own standard error is.
Made make_once()
{
    std::remove(DICTIONARY_FILE_NAME);
    std::remove(INDEX_FILE_NAME);
    std::FILE* shown = stderr;
    std::FILE* captured = std::fopen(CAPTURED, "w");
    if (captured == nullptr)
        broken("cannot capture standard error");
    stderr = captured;
    Made made;
    char program[] = "venoskal-make";
    char* argv[] = {program, nullptr};
    try {
        made.status = make_run(1, argv);
    } catch (const RunEnded& ended) {
        made.status = ended.status;
    }
    stderr = shown;
    std::fclose(captured);
    made.dictionary_written = std::filesystem::exists(DICTIONARY_FILE_NAME);
    made.index_written = std::filesystem::exists(INDEX_FILE_NAME);
    made.dictionary = read_file(DICTIONARY_FILE_NAME);
    made.index = read_file(INDEX_FILE_NAME);
    return made;
}

// venoskal on a kolvane.dic of these bytes: its status and the index.
int venoskal_on(const std::string& dictionary, std::string* index)
{
    write_file(DICTIONARY_FILE_NAME, dictionary);
    std::remove(INDEX_FILE_NAME);
    char program[] = "venoskal";
    char* argv[] = {program, nullptr};
    int status = -1;
    std::fflush(stdout);
    try {
        status = run(1, argv);
    } catch (const RunEnded& ended) {
        status = ended.status;
        stop_reading();
    }
    std::fflush(stdout);
    *index = read_file(INDEX_FILE_NAME);
    return status;
}

// The lines of a draft as its editor sees them: a byte-order mark at the
// start passed over, each line without its LF or CR LF, a last line without
// a line end.
std::vector<std::string> draft_lines(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return lines_of(text);
}

// The line in CP932, or false when it has a fault of the conversion.
bool converted(const std::string& line, std::string* out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t i = 0; i < line.size();) {
        char32_t c = 0;
        int length = next_utf8(bytes + i, line.size() - i, &c);
        if (length < 0 || c == 0 || c == 0x1A)
            return false;
        unsigned char code[CP932_LONGEST];
        int code_length = encode_cp932(c, code);
        if (code_length == 0)
            return false;
        out->append(reinterpret_cast<const char*>(code), static_cast<std::size_t>(code_length));
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The row that the two bytes after a line's first give, or -1.
int row_of(const std::string& line)
{
    if (line.size() < 3)
        return -1;
    const char key[ROW_KEY_SIZE] = {line[1], line[2], '\0'};
    return find_row(key);
}

// How many faults of each kind and check the checks find in line.
std::vector<int> faults_by_kind(const DraftLine& line)
{
    check_draft_line(line);
    std::vector<int> count((FAULT_MORE_IN_LINE + 1) * (ENTRY_CHECK_COUNT + 1), 0);
    for (std::size_t i = 0; i < line_fault_count; ++i)
        ++count[static_cast<std::size_t>(line_faults[i].kind * (ENTRY_CHECK_COUNT + 1) + line_faults[i].check)];
    return count;
}

// Whether after holds no more faults of any kind than before.
bool adds_none(const std::vector<int>& before, const std::vector<int>& after)
{
    for (std::size_t i = 0; i < before.size(); ++i)
        if (after[i] > before[i])
            return false;
    return true;
}

// The mendings of each line of the draft, checked on the mended line.
void check_mendings(const std::uint8_t* data, std::size_t size)
{
    DraftLines lines = lines_of(data, size);
    DraftLine line{};
    while (next_draft_line(&lines, &line)) {
        std::vector<int> before = faults_by_kind(line);
        std::vector<Fault> faults(line_faults, line_faults + line_fault_count);
        for (const Fault& fault : faults) {
            Mending mending{};
            if (!mending_of(line, fault, &mending) || mending.whole_line)
                continue;
            std::string text(reinterpret_cast<const char*>(line.text), line.length);
            text.replace(mending.start, mending.end - mending.start, mending.text);
            DraftLine mended = line;
            mended.text = reinterpret_cast<const unsigned char*>(text.data());
            mended.length = text.size();
            std::vector<int> after = faults_by_kind(mended);
            std::size_t kind = static_cast<std::size_t>(fault.kind * (ENTRY_CHECK_COUNT + 1) + fault.check);
            if (after[kind] >= before[kind])
                broken("a mending that leaves its fault");
            if (!adds_none(before, after))
                broken("a mending that adds a fault");
        }
        std::string all = mended_line(line);
        DraftLine mended = line;
        mended.text = reinterpret_cast<const unsigned char*>(all.data());
        mended.length = all.size();
        if (!adds_none(before, faults_by_kind(mended)))
            broken("the mendings of a line that add a fault");
        for (std::size_t i = 0; i < line_fault_count; ++i) {
            Mending mending{};
            if (mending_of(mended, line_faults[i], &mending))
                broken("the mendings of a line that leave a fault that has one");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Under $TMPDIR, which tools/fuzz points at a folder it removes.
    const char* top = std::getenv("TMPDIR");
    std::string dir = std::string(top != nullptr && *top != '\0' ? top : "/tmp") + "/venoskal-make-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0)
        broken("cannot make a working directory");
    // venoskal's own output, when the model's dictionary is checked.
    if (std::freopen("stdout.txt", "w+", stdout) == nullptr)
        broken("cannot capture standard output");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_mendings(data, size);
    write_file(DRAFT_NAME, std::string(reinterpret_cast<const char*>(data), size));
    Made made = make_once();
    if (made.status != MAKE_STATUS_DONE && made.status != MAKE_STATUS_FAULTS)
        broken("venoskal-make ended with a status other than 0 or 1 on a draft it could read");
    if (made.status == MAKE_STATUS_FAULTS && (made.dictionary_written || made.index_written))
        broken("venoskal-make wrote a file for a draft with faults");
    if (made.status == MAKE_STATUS_DONE) {
        if (!made.dictionary_written || !made.index_written)
            broken("venoskal-make said it wrote files that are not there");
        std::string index;
        if (venoskal_on(made.dictionary, &index) != 71)
            broken("venoskal refused the dictionary that venoskal-make wrote");
        if (index != made.index)
            broken("venoskal-make's index is not venoskal's for its dictionary");
    }

    // The plain way, for a draft whose every line converts.
    std::vector<std::string> lines = draft_lines(data, size);
    std::vector<std::pair<int, std::string>> rows;
    for (const std::string& line : lines) {
        std::string out;
        if (!converted(line, &out))
            return 0;
        rows.push_back({row_of(out), out + "\r\n"});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string dictionary;
    for (const auto& row : rows)
        dictionary += row.second;
    std::string index;
    int status = venoskal_on(dictionary, &index);
    if ((status == 71) != (made.status == MAKE_STATUS_DONE))
        broken("venoskal-make and venoskal disagree on whether the draft makes a dictionary");
    if (status == 71 && dictionary != made.dictionary)
        broken("venoskal-make's dictionary is not the draft's lines sorted by row");
    return 0;
}
