/*
 * Holds venoskal-make's printed texts in UTF-8: usage, help and refusals in English, and a run's
 * summaries and troubles in Japanese. Each is a printf-style format that the run fills through
 * append_format, with MAKE_PREFIX put in front where a message needs it.
 */
#include "app/make_texts.h"

// Printed after every refusal and at the head of --help, so each refusal format ends in a newline
// to keep the usage on lines of its own.
extern const char MAKE_USAGE[] =
    "USAGE: venoskal-make [-c|--check] [--statistics] [--column-unit=UNIT] [--stdin-filename=NAME] [DRAFT|-]\n"
    "       venoskal-make --lsp\n";
// The exit statuses given here are the values of MAKE_STATUS_DONE, MAKE_STATUS_FAULTS and
// MAKE_STATUS_TROUBLE; if either side changes, keep them equal.
extern const char MAKE_HELP[] =
    "Makes kolvane.dic and kolvane.idx, beside DRAFT (by default kolvane.txt),\n"
    "from that UTF-8 draft when none of its lines has a fault: its lines in the\n"
    "order of the rows, converted to CP932 with CR LF line ends, each checked as\n"
    "venoskal checks it. Otherwise reports every fault, each as\n"
    "FILE:LINE:COLUMN: error: MESSAGE, and writes nothing.\n"
    "\n"
    "  -c, --check          check the draft only; write nothing\n"
    "  --statistics         tell how full each row is, its lines and bytes\n"
    "                       against its limit\n"
    "  --column-unit=UNIT   count columns in UNIT: display (the default: a tab\n"
    "                       to the next multiple of 8, a wide character 2),\n"
    "                       byte (UTF-8 bytes), utf16 (UTF-16 units) or char\n"
    "                       (characters)\n"
    "  -                    read the draft from standard input; check it only\n"
    "  --stdin-filename=NAME  name the draft read from standard input NAME in\n"
    "                       the reports\n"
    "  --lsp                serve an editor as a language server on standard\n"
    "                       input and output (status 0 after shutdown, else 1)\n"
    "  -h, --help           show this help\n"
    "  --version            show the version\n"
    "  --                   take what follows as DRAFT, even if it begins with -\n"
    "\n"
    "Exit status: 0 written (with --check: no fault); 1 faults found, nothing\n"
    "written; 2 a usage error, or a file that cannot be read or written.\n"
    "See the manual, venoskal-make(1).\n";
extern const char MAKE_ILLEGAL_OPTION[] = "Illegal Option: %s\n";
extern const char MAKE_EXTRA_ARGUMENT[] = "Extra Argument: %s\n";
// refuse passes the typed argument first and the unit names second, so this reads, for example,
// "--column-unit takes one of display, byte, utf16 or char"; the formats that have one %s leave
// the names unused.
extern const char MAKE_NO_UNIT[] = "Missing Unit: %s takes one of %s\n";
extern const char MAKE_UNKNOWN_UNIT[] = "Unknown Unit: %s (--column-unit takes one of %s)\n";
extern const char MAKE_NO_STDIN_NAME[] = "Missing Name: %s takes the name that reports give the draft\n";
extern const char MAKE_STDIN_NAME_WITHOUT_STDIN[] = "Extra Argument: %s names only a draft read from standard input (-)\n";
extern const char MAKE_VERSION[] = "venoskal-make %s\n";

extern const char MAKE_PREFIX[] = "venoskal-make: ";
// The counts arrive as long long, errors before warnings; MAKE_CLEAN and MAKE_WRITTEN take lines
// before warnings.
extern const char MAKE_FAULTS[] = "エラー %lld 件、警告 %lld 件。kolvane.dic と kolvane.idx は書き換えていません。\n";
extern const char MAKE_CLEAN[] = "エラーはありません（%lld 行、警告 %lld 件）。\n";
extern const char MAKE_WRITTEN[] = "kolvane.dic と kolvane.idx を作りました（%lld 行、警告 %lld 件）。\n";

extern const char MAKE_STATISTICS[] = "行ごとの大きさ（kolvane.dic のバイト数と上限）\n";
// The percentage is bytes*100/limit, truncated: 4500 of 6000 bytes gives 75; %% prints the percent
// sign.
extern const char MAKE_STATISTICS_ROW[] = " %6lld 行 %6lld / %5lld バイト %3lld%%\n";
extern const char MAKE_STATISTICS_NONE[] = "  行はありません。\n";

extern const char MAKE_DRAFT_OPEN[] = "下書きが開けません（%s）。\n";
extern const char MAKE_DRAFT_READ[] = "下書きが読み込めません（%s）。\n";
extern const char MAKE_FOLDER[] = "下書きのフォルダーに移れません（%s）。\n";
extern const char MAKE_NO_MEMORY[] = "作業用のメモリーを確保できません。\n";
