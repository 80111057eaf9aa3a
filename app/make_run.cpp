#include "app/make_run.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/make_texts.h"
#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/draft_check.h"
#include "draft/draft_file.h"
#include "draft/draft_input.h"
#include "draft/draft_output.h"
#include "draft/fault_text.h"
#include "output/output.h"
#include "guard/guard.h"
#include "report/draft_report.h"
#include "rows/row_table.h"
#include "server/server.h"

namespace {

constexpr const char DEFAULT_DRAFT[] = "kolvane.txt";
constexpr const char STANDARD_INPUT[] = "-";
constexpr const char COLUMN_UNIT_OPTION[] = "--column-unit";
constexpr const char STDIN_NAME_OPTION[] = "--stdin-filename";
constexpr const char LSP_OPTION[] = "--lsp";

// The draft as the run's messages name it, once it is known.
const char* run_path = nullptr;

// The units of --column-unit, by name.
const struct {
    const char* name;
    ColumnUnit unit;
} UNITS[] = {{"display", COLUMN_DISPLAY}, {"byte", COLUMN_BYTE}, {"utf16", COLUMN_UTF16}, {"char", COLUMN_CHAR}};

// "display, byte or utf16": the units' names, for a message.
std::string unit_names()
{
    std::string names;
    std::size_t count = sizeof UNITS / sizeof UNITS[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            names += i + 1 == count ? " or " : ", ";
        names += UNITS[i].name;
    }
    return names;
}

// The unit that name names; false for none.
bool column_unit_of(const char* name, ColumnUnit* unit)
{
    for (const auto& known : UNITS)
        if (std::strcmp(name, known.name) == 0) {
            *unit = known.unit;
            return true;
        }
    return false;
}

// The value of an option that takes one, as "--option=VALUE" or as the
// next argument; null when it has none. name_length: the option's length.
const char* option_value(int argc, char* argv[], int* i, std::size_t name_length)
{
    const char* rest = argv[*i] + name_length;
    if (rest[0] == '=')
        return rest + 1;
    return *i + 1 < argc ? argv[++*i] : nullptr;
}

// Whether arg is the option name, alone or followed by "=".
bool is_option(const char* arg, const char* name, std::size_t length)
{
    return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

// Prints "venoskal-make: PATH: " and the message, formatted; without the
// path when path is null: a summary names none, so that no editor reads a
// ":1:" in it as a place.
void print_about(const char* path, const char* message, ...)
{
    std::string out = MAKE_PREFIX;
    if (path != nullptr) {
        append_path(out, path);
        out += ": ";
    }
    std::va_list args;
    va_start(args, message);
    append_format_list(out, message, args);
    va_end(args);
    print_report_text(out);
}

// Ends a run that could not do its work: what is held is written out, and
// the status is venoskal-make's for trouble.
int trouble()
{
    stream_complete(STANDARD_ERROR);
    return MAKE_STATUS_TROUBLE;
}

// The refusal of the command line, the usage line after it.
int refuse(const MakeOptions& options)
{
    std::string out;
    std::string units = unit_names();
    // The argument as it was typed, its controls made visible.
    std::string argument;
    append_path(argument, options.refused_argument);
    append_format(out, options.refusal, argument.c_str(), units.c_str());
    out += MAKE_USAGE;
    print_report_text(out);
    return trouble();
}

// --help and --version, on standard output; trouble if it cannot take them.
int answer(const MakeOptions& options)
{
    std::string out;
    if (options.help) {
        out = MAKE_USAGE;
        out += MAKE_HELP;
    } else {
        append_format(out, MAKE_VERSION, VENOSKAL_VERSION);
    }
    print_utf8(STANDARD_OUTPUT, out.data(), out.size());
    return stream_complete(STANDARD_OUTPUT) ? MAKE_STATUS_DONE : trouble();
}

// Prints how full each row that has lines is: its lines, its bytes in
// kolvane.dic against its limit.
void print_statistics(const DraftTally& tally)
{
    std::string out = MAKE_PREFIX;
    out += MAKE_STATISTICS;
    bool any = false;
    for (int row = 0; row < ROW_COUNT; ++row) {
        const RowFill& fill = tally.rows[row];
        if (fill.lines == 0)
            continue;
        any = true;
        out += "  " + unframed_message("[%s]", row_keys[row]);
        append_format(out, MAKE_STATISTICS_ROW, static_cast<long long>(fill.lines), static_cast<long long>(fill.bytes),
                      static_cast<long long>(fill.limit), static_cast<long long>(fill.bytes * 100 / fill.limit));
    }
    if (!any)
        out += MAKE_STATISTICS_NONE;
    print_report_text(out);
}

// Says why the two files were not put in place: one of venoskal's messages
// about them, or venoskal-make's own, which may name the system's error.
void print_made_files_fault(const MadeFilesFault& fault)
{
    std::string out = MAKE_PREFIX;
    append_path(out, run_path);
    out += ": ";
    if (fault.framed)
        out += unframed_message(fault.message);
    else
        append_format(out, fault.message, std::strerror(fault.error));
    out += "\n";
    print_report_text(out);
}

// Checks the draft's text, telling its faults, and writes the two files
// when it has none and may.
int check_and_make(const DraftText& text, const MakeOptions& options, const FileIdentity& read_from)
{
    FaultSink sink = printing_sink();
    DraftTally tally{};
    if (check_draft(text.bytes, text.size, &sink, &tally) != DRAFT_CHECKED)
        throw std::bad_alloc();
    end_report();
    if (options.statistics)
        print_statistics(tally);
    std::int64_t left_out = reports_left_out();
    if (left_out > 0) {
        std::string said;
        append_left_out_message(said, left_out);
        print_about(nullptr, "%s\n", said.c_str());
    }
    if (tally.errors > 0) {
        print_about(nullptr, MAKE_FAULTS, static_cast<long long>(tally.errors), static_cast<long long>(tally.warnings));
        stream_complete(STANDARD_ERROR);
        return MAKE_STATUS_FAULTS;
    }
    // A draft from standard input has no folder to write in: it is checked
    // only.
    if (options.check_only || std::strcmp(options.draft, STANDARD_INPUT) == 0) {
        print_about(nullptr, MAKE_CLEAN, static_cast<long long>(tally.lines), static_cast<long long>(tally.warnings));
    } else {
        MadeFilesFault fault = write_made_files(options.draft, read_from);
        if (fault.message != nullptr) {
            print_made_files_fault(fault);
            return trouble();
        }
        print_about(nullptr, MAKE_WRITTEN, static_cast<long long>(tally.lines), static_cast<long long>(tally.warnings));
    }
    stream_complete(STANDARD_ERROR);
    return MAKE_STATUS_DONE;
}

// The run, once the command line has been read.
int make_from(const MakeOptions& options)
{
    bool from_input = std::strcmp(options.draft, STANDARD_INPUT) == 0;
    const char* path = from_input && options.stdin_name != nullptr ? options.stdin_name : options.draft;
    run_path = path;
    std::FILE* draft = from_input ? open_standard_input() : open_draft(options.draft);
    if (draft == nullptr) {
        print_about(path, MAKE_DRAFT_OPEN, std::strerror(errno));
        return trouble();
    }
    FileIdentity read_from = identity_of(draft);
    if (read_from.unseen_error != 0) {
        if (!from_input)
            std::fclose(draft);
        print_about(path, MAKE_DRAFT_READ, std::strerror(read_from.unseen_error));
        return trouble();
    }
    DraftText text{};
    int error = 0;
    DraftReadResult read = read_whole_draft(draft, &text, &error);
    if (read != DRAFT_READ) {
        if (!from_input)
            std::fclose(draft);
        if (read == DRAFT_READ_NO_MEMORY)
            throw std::bad_alloc();
        print_about(path, MAKE_DRAFT_READ, std::strerror(error));
        return trouble();
    }
    start_report(path, options.unit, is_terminal(STANDARD_ERROR));
    // The draft stays open until its files are in place, so that no other
    // file can take its number meanwhile.
    int status = check_and_make(text, options, read_from);
    if (!from_input)
        std::fclose(draft);
    return status;
}

}  // namespace

MakeOptions parse_make_options(int argc, char* argv[])
{
    MakeOptions options{};
    options.unit = COLUMN_DISPLAY;
    auto refused = [&options](const char* refusal, const char* argument) {
        options.refusal = refusal;
        options.refused_argument = argument;
        return options;
    };
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_ended || arg[0] != '-' || arg[1] == '\0') {
            if (options.draft != nullptr)
                return refused(MAKE_EXTRA_ARGUMENT, arg);
            options.draft = arg;
        } else if (std::strcmp(arg, "--") == 0) {
            options_ended = true;
        } else if (std::strcmp(arg, "-c") == 0 || std::strcmp(arg, "--check") == 0) {
            options.check_only = true;
        } else if (std::strcmp(arg, "--statistics") == 0) {
            options.statistics = true;
        } else if (std::strcmp(arg, LSP_OPTION) == 0) {
            options.lsp = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            options.help = true;
            return options;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
            return options;
        } else if (is_option(arg, COLUMN_UNIT_OPTION, sizeof COLUMN_UNIT_OPTION - 1)) {
            const char* name = option_value(argc, argv, &i, sizeof COLUMN_UNIT_OPTION - 1);
            if (name == nullptr)
                return refused(MAKE_NO_UNIT, arg);
            if (!column_unit_of(name, &options.unit))
                return refused(MAKE_UNKNOWN_UNIT, name);
        } else if (is_option(arg, STDIN_NAME_OPTION, sizeof STDIN_NAME_OPTION - 1)) {
            options.stdin_name = option_value(argc, argv, &i, sizeof STDIN_NAME_OPTION - 1);
            if (options.stdin_name == nullptr)
                return refused(MAKE_NO_STDIN_NAME, arg);
        } else {
            return refused(MAKE_ILLEGAL_OPTION, arg);
        }
    }
    // The server takes nothing else.
    if (options.lsp && argc != 2)
        return refused(MAKE_ILLEGAL_OPTION, LSP_OPTION);
    if (options.draft == nullptr)
        options.draft = DEFAULT_DRAFT;
    if (options.stdin_name != nullptr && std::strcmp(options.draft, STANDARD_INPUT) != 0)
        return refused(MAKE_STDIN_NAME_WITHOUT_STDIN, STDIN_NAME_OPTION);
    return options;
}

int make_run(int argc, char* argv[])
{
    start_utf8_output();
    try {
        MakeOptions options = parse_make_options(argc, arguments_in_utf8(argc, argv));
        if (options.refusal != nullptr)
            return refuse(options);
        if (options.help || options.version)
            return answer(options);
        if (options.lsp)
            return run_language_server();
        return make_from(options);
    } catch (const std::bad_alloc&) {
        // Memory that a run needs and cannot have: nothing was written.
        std::string out = MAKE_PREFIX;
        if (run_path != nullptr) {
            append_path(out, run_path);
            out += ": ";
        }
        out += MAKE_NO_MEMORY;
        print_report_text(out);
        return trouble();
    }
}
