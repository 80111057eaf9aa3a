// venoskal-make's run: the command line, the draft read and checked, the
// faults told, and kolvane.dic and kolvane.idx written when there are none.
#pragma once

#include "draft/columns.h"

struct MakeOptions {
    // -c, --check: write nothing.
    bool check_only;
    ColumnUnit unit;
    // The draft's path, as given (UTF-8).
    const char* draft;
    // --help or --version was given, and answered.
    bool answered;
    // --lsp: serve as a language server instead.
    bool lsp;
};

// Reads the command line. Prints the help or the version when asked;
// ends the run with MAKE_STATUS_TROUBLE on anything it does not take.
MakeOptions parse_make_options(int argc, char* argv[]);

// Runs venoskal-make once; returns its exit status (MAKE_STATUS_DONE,
// MAKE_STATUS_FAULTS; with --lsp, the language server's). A usage error, or
// a file that cannot be read or written, ends the run with
// MAKE_STATUS_TROUBLE.
int make_run(int argc, char* argv[]);
