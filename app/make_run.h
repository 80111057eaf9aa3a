// venoskal-make's run: the command line, the draft read and checked, the
// faults told, and kolvane.dic and kolvane.idx written when there are none.
#pragma once

#include "draft/columns.h"

// venoskal-make's exit statuses: the files written (or, checking only, no
// fault found); faults found, nothing written; a usage error, or a file or
// memory that cannot be had, nothing written.
constexpr int MAKE_STATUS_DONE = 0;
constexpr int MAKE_STATUS_FAULTS = 1;
constexpr int MAKE_STATUS_TROUBLE = 2;

struct MakeOptions {
    // -c, --check: write nothing.
    bool check_only;
    // --statistics: tell how full each row is.
    bool statistics;
    ColumnUnit unit;
    // The draft's path, as given (UTF-8); "-" for standard input.
    const char* draft;
    // --stdin-filename: the name the reports give a draft read from
    // standard input; null for none.
    const char* stdin_name;
    // --help or --version was given.
    bool help;
    bool version;
    // --lsp: serve as a language server on standard input and output.
    bool lsp;
    // What was wrong with the command line, printed before the usage line
    // (its argument in refused_argument, the units in refused_units); null
    // when nothing was.
    const char* refusal;
    const char* refused_argument;
};

// Reads the command line.
MakeOptions parse_make_options(int argc, char* argv[]);

// Runs venoskal-make once; returns its exit status. Every way the run ends
// comes back here: no routine below it ends the process.
int make_run(int argc, char* argv[]);
