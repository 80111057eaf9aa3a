#include "app/make_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/draft_check.h"
#include "draft/draft_file.h"
#include "draft/draft_output.h"
#include "draft/draft_report.h"
#include "draft/draft_rows.h"
#include "output/output.h"
#include "replace/replace.h"
#include "server/server.h"

namespace {

constexpr const char DEFAULT_DRAFT[] = "kolvane.txt";
constexpr const char COLUMN_UNIT_OPTION[] = "--column-unit";
constexpr const char LSP_OPTION[] = "--lsp";

[[noreturn]] void refuse(const char* message, const char* argument)
{
    print_with_text_to(STANDARD_ERROR, message, UTF8_TEXT, argument);
    print_to(STANDARD_ERROR, "%s", MSG_MAKE_USAGE);
    end_run(MAKE_STATUS_TROUBLE);
}

// The unit that name names; false for none.
bool column_unit_of(const char* name, ColumnUnit* unit)
{
    static const struct {
        const char* name;
        ColumnUnit unit;
    } UNITS[] = {{"display", COLUMN_DISPLAY}, {"byte", COLUMN_BYTE}, {"utf16", COLUMN_UTF16}};
    for (const auto& known : UNITS)
        if (std::strcmp(name, known.name) == 0) {
            *unit = known.unit;
            return true;
        }
    return false;
}

// The rows found too large, told after the draft's own faults: for a draft
// that cannot be read twice, such as a pipe.
void report_row_faults(const RowFault row_faults[ROW_COUNT])
{
    for (int row = 0; row < ROW_COUNT; ++row) {
        if (row_faults[row].limit == 0)
            continue;
        Fault fault{};
        fault.kind = FAULT_ROW_TOO_LARGE;
        fault.row = row;
        fault.value = row_faults[row].size;
        fault.limit = row_faults[row].limit;
        report_fault_at(row_faults[row].line, fault);
    }
}

}  // namespace

MakeOptions parse_make_options(int argc, char* argv[])
{
    MakeOptions options{false, COLUMN_DISPLAY, nullptr, false, false};
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_ended || arg[0] != '-' || arg[1] == '\0') {
            if (options.draft != nullptr)
                refuse(MSG_MAKE_EXTRA_ARGUMENT, arg);
            options.draft = arg;
        } else if (std::strcmp(arg, "--") == 0) {
            options_ended = true;
        } else if (std::strcmp(arg, "-c") == 0 || std::strcmp(arg, "--check") == 0) {
            options.check_only = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            print_text(STANDARD_OUTPUT, TOOL_TEXT, MSG_MAKE_HELP, std::strlen(MSG_MAKE_HELP));
            options.answered = true;
            return options;
        } else if (std::strcmp(arg, "--version") == 0) {
            print_to(STANDARD_OUTPUT, MSG_MAKE_VERSION, VENOSKAL_VERSION);
            options.answered = true;
            return options;
        } else if (std::strcmp(arg, LSP_OPTION) == 0) {
            options.lsp = true;
        } else if (std::strncmp(arg, COLUMN_UNIT_OPTION, sizeof COLUMN_UNIT_OPTION - 1) == 0) {
            const char* rest = arg + sizeof COLUMN_UNIT_OPTION - 1;
            const char* name = rest[0] == '=' ? rest + 1 : rest[0] == '\0' && i + 1 < argc ? argv[++i] : nullptr;
            if (name == nullptr || !column_unit_of(name, &options.unit))
                refuse(MSG_ILLEGAL_OPTION, rest[0] == '\0' && name != nullptr ? name : arg);
        } else {
            refuse(MSG_ILLEGAL_OPTION, arg);
        }
    }
    // The server takes nothing else.
    if (options.lsp && argc != 2)
        refuse(MSG_ILLEGAL_OPTION, LSP_OPTION);
    if (options.draft == nullptr)
        options.draft = DEFAULT_DRAFT;
    return options;
}

int make_run(int argc, char* argv[])
{
    start_utf8_output();
    start_run_state();
    MakeOptions options = parse_make_options(argc, arguments_in_utf8(argc, argv));
    if (options.answered)
        return stream_complete(STANDARD_OUTPUT) ? MAKE_STATUS_DONE : MAKE_STATUS_TROUBLE;
    if (options.lsp)
        return run_language_server();

    const char* path = options.draft;
    std::FILE* draft = open_draft(path);
    if (draft == nullptr)
        end_on_draft_error(MSG_MAKE_DRAFT_OPEN, path, errno);
    FileIdentity read_from = identity_of(draft);
    start_report(path, options.unit, is_terminal(STANDARD_ERROR));

    // A draft that can be read again is read twice when it has faults: once
    // to count them and find the rows too large, once to tell them all in
    // the draft's order. One that cannot be is read once, its rows too
    // large told at the end.
    bool read_again = read_from.comparable;
    Tally tally = check_draft(draft, path, !read_again, nullptr);
    RowFault row_faults[ROW_COUNT];
    tally.errors += check_row_sizes(row_faults);
    if (!read_again) {
        report_row_faults(row_faults);
    } else if (tally.errors > 0 || tally.warnings > 0) {
        std::rewind(draft);
        Tally told = check_draft(draft, path, true, row_faults);
        if (told.errors != tally.errors || told.warnings != tally.warnings || told.lines != tally.lines) {
            std::fclose(draft);
            end_on_draft_error(MSG_MAKE_DRAFT_CHANGED, path, 0);
        }
    }

    int status = MAKE_STATUS_DONE;
    if (tally.errors > 0) {
        print_summary(MSG_MAKE_FAULTS, tally.errors, tally.warnings);
        status = MAKE_STATUS_FAULTS;
    } else if (options.check_only) {
        print_summary(MSG_MAKE_CLEAN, tally.lines, tally.warnings);
    } else {
        write_made_files(path, read_from);
        print_summary(MSG_MAKE_WRITTEN, tally.lines, tally.warnings);
    }
    std::fclose(draft);
    stream_complete(STANDARD_ERROR);
    return status;
}
