// Message texts in Shift-JIS. Each has its text in a comment above it; a
// byte of a double-byte character is written as an escape, since its second
// byte may be an ASCII character such as [ or a backslash. Every number is
// printed as %lld from a long long, 64 bits on every platform (long is 32
// bits on Windows).
#include "common/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/scan_state.h"
#include "output/output.h"
#include "replace/replace.h"

// Options.
// Illegal Option: %s\n
extern const char MSG_ILLEGAL_OPTION[] = "Illegal Option: %s\n";
// USAGE: venoskal [-m]\n
extern const char MSG_USAGE[] = "USAGE: venoskal [-m]\n";

// Start of the run and the dictionary file.
// *****ラインバッファを確保できません。*****\n
extern const char MSG_NO_LINE_BUFFER[] = "*****\x83\x89\x83\x43\x83\x93\x83\x6F\x83\x62\x83\x74\x83\x40\x82\xF0\x8A\x6D\x95\xDB\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42*****\n";
// *****辞書ファイル[kolvane.dic] が開けません。*****************\n
extern const char MSG_DIC_OPEN[] = "*****\x8E\xAB\x8F\x91\x83\x74\x83\x40\x83\x43\x83\x8B[kolvane.dic] \x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x42*****************\n";
// *****辞書ファイル[kolvane.dic] が読み込めません。*************\n
extern const char MSG_DIC_READ[] = "*****\x8E\xAB\x8F\x91\x83\x74\x83\x40\x83\x43\x83\x8B[kolvane.dic] \x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42*************\n";

// The format error report: banner, line, reason.
// *****エントリーの書式が不正です。*****************\n
extern const char MSG_FORMAT_BANNER[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xCC\x8F\x91\x8E\xAE\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7\x81\x42*****************\n";
// [Line:%lld]%s\n
extern const char MSG_LINE[] = "[Line:%lld]%s\n";
// *****エントリーの行末で改行されていません。*******\n
extern const char REASON_NO_LINE_END[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xCC\x8D\x73\x96\x96\x82\xC5\x89\xFC\x8D\x73\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42*******\n";
// *****ラインバッファがオーバーフローしました。*****\n
extern const char REASON_OVERFLOW[] = "*****\x83\x89\x83\x43\x83\x93\x83\x6F\x83\x62\x83\x74\x83\x40\x82\xAA\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x74\x83\x8D\x81\x5B\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42*****\n";
// *****エントリー内にTABが含まれています。**********\n
extern const char REASON_TAB[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x93\xE0\x82\xC9TAB\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42**********\n";
// *****エントリー行頭が「:」で始まっていません。****\n
extern const char REASON_START_MARK[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x8D\x73\x93\xAA\x82\xAA\x81\x75:\x81\x76\x82\xC5\x8E\x6E\x82\xDC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42****\n";
// *****エントリーの途中に「:」が含まれています。****\n
extern const char REASON_COLON[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xCC\x93\x72\x92\x86\x82\xC9\x81\x75:\x81\x76\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42****\n";
// *****エントリーのヘッダ末尾に「;」がありません。**\n
extern const char REASON_HEADER_END[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xCC\x83\x77\x83\x62\x83\x5F\x96\x96\x94\xF6\x82\xC9\x81\x75;\x81\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42**\n";
// *****エントリー内に２個の「;」があります。********\n
extern const char REASON_TWO_SEMICOLONS[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x93\xE0\x82\xC9\x82\x51\x8C\xC2\x82\xCC\x81\x75;\x81\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42********\n";
// *****エントリー内に空文字列「//」があります。*****\n
extern const char REASON_EMPTY_ITEM[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x93\xE0\x82\xC9\x8B\xF3\x95\xB6\x8E\x9A\x97\xF1\x81\x75//\x81\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42*****\n";
// *****エントリー行末の「/」がありません。**********\n
extern const char REASON_CLOSING_SLASH[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x8D\x73\x96\x96\x82\xCC\x81\x75/\x81\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42**********\n";
// *****不正な文字[%s]で始まるエントリーがあります。***\n
extern const char REASON_UNKNOWN_KEY[] = "*****\x95\x73\x90\xB3\x82\xC8\x95\xB6\x8E\x9A[%s]\x82\xC5\x8E\x6E\x82\xDC\x82\xE9\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42***\n";

// Rows.
// *****エントリーの並びが不正です。*****************\n
extern const char MSG_ORDER_BANNER[] = "*****\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xCC\x95\xC0\x82\xD1\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7\x81\x42*****************\n";
// *****[%s]行のエントリー数が[%lldバイト]オーバーフローしました*****\n
extern const char MSG_ROW_OVERFLOW[] = "*****[%s]\x8D\x73\x82\xCC\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x90\x94\x82\xAA[%lld\x83\x6F\x83\x43\x83\x67]\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x74\x83\x8D\x81\x5B\x82\xB5\x82\xDC\x82\xB5\x82\xBD*****\n";
// *****[%s]行のエントリーがありません。*****\n
extern const char MSG_ROW_EMPTY[] = "*****[%s]\x8D\x73\x82\xCC\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42*****\n";

// The index file, the listing and the closing confirmation.
// *****インデックスファイル[kolvane.idx] が開けません。***\n
extern const char MSG_IDX_OPEN[] = "*****\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8B[kolvane.idx] \x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x42***\n";
// *****インデックスファイル[kolvane.idx] に書き込めません。***\n
extern const char MSG_IDX_WRITE[] = "*****\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8B[kolvane.idx] \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42***\n";
// [%s]\tSFBC:%4lld\tSZ:%2lld\n
extern const char MSG_LISTING_ROW[] = "[%s]\tSFBC:%4lld\tSZ:%2lld\n";
// \n
extern const char MSG_LISTING_END[] = "\n";
// \nVENOSKAT: インデックスファイル [kolvane.idx] が正常に作成されました。\n
extern const char MSG_CONFIRMATION[] = "\nVENOSKAT: \x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8B [kolvane.idx] \x82\xAA\x90\xB3\x8F\xED\x82\xC9\x8D\xEC\x90\xAC\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81\x42\n";

// venoskal-make: the command line (in English, as venoskal's is).
// USAGE: venoskal-make [-c|--check] [--column-unit=display|byte|utf16] [DRAFT]\n
//        venoskal-make --lsp\n
extern const char MSG_MAKE_USAGE[] = "USAGE: venoskal-make [-c|--check] [--column-unit=display|byte|utf16] [DRAFT]\n"
                                     "       venoskal-make --lsp\n";
// Extra Argument: %s\n
extern const char MSG_MAKE_EXTRA_ARGUMENT[] = "Extra Argument: %s\n";
// venoskal-make %s\n
extern const char MSG_MAKE_VERSION[] = "venoskal-make %s\n";
// The help: its lines.
// USAGE: venoskal-make [-c|--check] [--column-unit=display|byte|utf16] [DRAFT]
//        venoskal-make --lsp
// Makes kolvane.dic and kolvane.idx, beside DRAFT (by default kolvane.txt),
// from that UTF-8 draft when none of its lines has a fault: its lines in the
// order of the rows, converted to CP932 with CR LF line ends, each checked as
// venoskal checks it. Otherwise reports every fault, each as
// FILE:LINE:COLUMN: error: MESSAGE, and writes nothing.
//
//   -c, --check          check the draft only; write nothing
//   --column-unit=UNIT   count columns in UNIT: display (the default: a tab
//                        to the next multiple of 8, a wide character 2),
//                        byte (UTF-8 bytes) or utf16 (UTF-16 units)
//   --lsp                serve an editor as a language server on standard
//                        input and output (status 0 after shutdown, else 1)
//   -h, --help           show this help
//   --version            show the version
//   --                   take what follows as DRAFT, even if it begins with -
//
// Exit status: 0 written (with --check: no fault); 1 faults found, nothing
// written; 2 a usage error, or a file that cannot be read or written.
// See the manual, venoskal-make(1).
extern const char MSG_MAKE_HELP[] =
    "USAGE: venoskal-make [-c|--check] [--column-unit=display|byte|utf16] [DRAFT]\n"
    "       venoskal-make --lsp\n"
    "Makes kolvane.dic and kolvane.idx, beside DRAFT (by default kolvane.txt),\n"
    "from that UTF-8 draft when none of its lines has a fault: its lines in the\n"
    "order of the rows, converted to CP932 with CR LF line ends, each checked as\n"
    "venoskal checks it. Otherwise reports every fault, each as\n"
    "FILE:LINE:COLUMN: error: MESSAGE, and writes nothing.\n"
    "\n"
    "  -c, --check          check the draft only; write nothing\n"
    "  --column-unit=UNIT   count columns in UNIT: display (the default: a tab\n"
    "                       to the next multiple of 8, a wide character 2),\n"
    "                       byte (UTF-8 bytes) or utf16 (UTF-16 units)\n"
    "  --lsp                serve an editor as a language server on standard\n"
    "                       input and output (status 0 after shutdown, else 1)\n"
    "  -h, --help           show this help\n"
    "  --version            show the version\n"
    "  --                   take what follows as DRAFT, even if it begins with -\n"
    "\n"
    "Exit status: 0 written (with --check: no fault); 1 faults found, nothing\n"
    "written; 2 a usage error, or a file that cannot be read or written.\n"
    "See the manual, venoskal-make(1).\n";

// venoskal-make: the head of a diagnostic, after the draft's path, and its end.
// :%lld:%lld: error: 
extern const char MSG_DIAG_ERROR[] = ":%lld:%lld: error: ";
// :%lld:%lld: warning: 
extern const char MSG_DIAG_WARNING[] = ":%lld:%lld: warning: ";
// :%lld:%lld: note: 
extern const char MSG_DIAG_NOTE[] = ":%lld:%lld: note: ";
// \n
extern const char MSG_DIAG_END[] = "\n";

// venoskal-make: the faults that venoskal does not name, and what is added to its reasons.
// UTF-8 ではないバイト %s があります。
extern const char MSG_DRAFT_NOT_UTF8[] = "UTF-8 \x82\xC5\x82\xCD\x82\xC8\x82\xA2\x83\x6F\x83\x43\x83\x67 %s \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42";
// CP932 にない文字 U+%04llX「%s」があります。
extern const char MSG_DRAFT_NO_CP932[] = "CP932 \x82\xC9\x82\xC8\x82\xA2\x95\xB6\x8E\x9A U+%04llX\x81\x75%s\x81\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42";
// ゼロのバイト（U+0000）があります。
extern const char MSG_DRAFT_ZERO_BYTE[] = "\x83\x5B\x83\x8D\x82\xCC\x83\x6F\x83\x43\x83\x67\x81\x69U+0000\x81\x6A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42";
// U+001A があります。venoskal はそこで辞書を読み終えます。
extern const char MSG_DRAFT_END_MARK[] = "U+001A \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42venoskal \x82\xCD\x82\xBB\x82\xB1\x82\xC5\x8E\xAB\x8F\x91\x82\xF0\x93\xC7\x82\xDD\x8F\x49\x82\xA6\x82\xDC\x82\xB7\x81\x42";
//  [CR LF を含めて %lld バイト、上限 %lld バイト]
extern const char MSG_DRAFT_LINE_SIZE[] = " [CR LF \x82\xF0\x8A\xDC\x82\xDF\x82\xC4 %lld \x83\x6F\x83\x43\x83\x67\x81\x41\x8F\xE3\x8C\xC0 %lld \x83\x6F\x83\x43\x83\x67]";
// %lld 行目と同じ行です。
extern const char MSG_DRAFT_DUPLICATE[] = "%lld \x8D\x73\x96\xDA\x82\xC6\x93\xAF\x82\xB6\x8D\x73\x82\xC5\x82\xB7\x81\x42";
//  [この行から上限 %lld バイトを超えます]
extern const char MSG_DRAFT_ROW_SIZE[] = " [\x82\xB1\x82\xCC\x8D\x73\x82\xA9\x82\xE7\x8F\xE3\x8C\xC0 %lld \x83\x6F\x83\x43\x83\x67\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7]";
// この行も[%s]行の上限 %lld バイトを超えます。
extern const char MSG_DRAFT_ROW_BEYOND[] = "\x82\xB1\x82\xCC\x8D\x73\x82\xE0[%s]\x8D\x73\x82\xCC\x8F\xE3\x8C\xC0 %lld \x83\x6F\x83\x43\x83\x67\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7\x81\x42";
// 下書きにエントリーがありません。
extern const char MSG_DRAFT_EMPTY[] = "\x89\xBA\x8F\x91\x82\xAB\x82\xC9\x83\x47\x83\x93\x83\x67\x83\x8A\x81\x5B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// venoskal-make: the character at a column named: " [U+0020 半角スペース]",
// " [「/」の前は U+FF1B「；」]".
//  [
extern const char MSG_FOUND_OPEN[] = " [";
// 「/」の前は 
extern const char MSG_FOUND_BEFORE_SLASH[] = "\x81\x75/\x81\x76\x82\xCC\x91\x4F\x82\xCD ";
// U+%04llX
extern const char MSG_FOUND_CODE[] = "U+%04llX";
// 「%s」
extern const char MSG_FOUND_CHARACTER[] = "\x81\x75%s\x81\x76";
// ]
extern const char MSG_FOUND_CLOSE[] = "]";
//  半角スペース
extern const char NAME_SPACE[] = " \x94\xBC\x8A\x70\x83\x58\x83\x79\x81\x5B\x83\x58";
//  全角スペース
extern const char NAME_IDEOGRAPHIC_SPACE[] = " \x91\x53\x8A\x70\x83\x58\x83\x79\x81\x5B\x83\x58";
//  タブ
extern const char NAME_TAB[] = " \x83\x5E\x83\x75";

// venoskal-make: a draft line shown on a terminal, with a marker under the column.
// %6lld | 
extern const char MSG_ECHO_LINE[] = "%6lld | ";
//        | 
extern const char MSG_ECHO_MARGIN[] = "       | ";
// ^
extern const char MSG_ECHO_MARKER[] = "^";
// ...
extern const char MSG_ECHO_CUT[] = "...";

// venoskal-make: the summary and the files, each after the prefix and a path.
// venoskal-make: 
extern const char MSG_MAKE_PREFIX[] = "venoskal-make: ";
// : エラー %lld 件、警告 %lld 件。kolvane.dic と kolvane.idx は書き換えていません。\n
extern const char MSG_MAKE_FAULTS[] = ": \x83\x47\x83\x89\x81\x5B %lld \x8C\x8F\x81\x41\x8C\x78\x8D\x90 %lld \x8C\x8F\x81\x42kolvane.dic \x82\xC6 kolvane.idx \x82\xCD\x8F\x91\x82\xAB\x8A\xB7\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";
// : エラーはありません（%lld 行、警告 %lld 件）。\n
extern const char MSG_MAKE_CLEAN[] = ": \x83\x47\x83\x89\x81\x5B\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x69%lld \x8D\x73\x81\x41\x8C\x78\x8D\x90 %lld \x8C\x8F\x81\x6A\x81\x42\n";
// : kolvane.dic と kolvane.idx を作りました（%lld 行、警告 %lld 件）。\n
extern const char MSG_MAKE_WRITTEN[] = ": kolvane.dic \x82\xC6 kolvane.idx \x82\xF0\x8D\xEC\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81\x69%lld \x8D\x73\x81\x41\x8C\x78\x8D\x90 %lld \x8C\x8F\x81\x6A\x81\x42\n";
// : 下書きが開けません（%s）。\n
extern const char MSG_MAKE_DRAFT_OPEN[] = ": \x89\xBA\x8F\x91\x82\xAB\x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x69%s\x81\x6A\x81\x42\n";
// : 下書きが読み込めません（%s）。\n
extern const char MSG_MAKE_DRAFT_READ[] = ": \x89\xBA\x8F\x91\x82\xAB\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x69%s\x81\x6A\x81\x42\n";
// : 読んでいる間に下書きが変わりました。もう一度実行してください。\n
extern const char MSG_MAKE_DRAFT_CHANGED[] = ": \x93\xC7\x82\xF1\x82\xC5\x82\xA2\x82\xE9\x8A\xD4\x82\xC9\x89\xBA\x8F\x91\x82\xAB\x82\xAA\x95\xCF\x82\xED\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81\x42\x82\xE0\x82\xA4\x88\xEA\x93\x78\x8E\xC0\x8D\x73\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42\n";
// : 下書きのフォルダーに移れません（%s）。\n
extern const char MSG_MAKE_FOLDER[] = ": \x89\xBA\x8F\x91\x82\xAB\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xC9\x88\xDA\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x81\x69%s\x81\x6A\x81\x42\n";
// 辞書ファイル[kolvane.dic] に書き込めません。
extern const char MSG_MAKE_DIC_WRITE[] = "\x8E\xAB\x8F\x91\x83\x74\x83\x40\x83\x43\x83\x8B[kolvane.dic] \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// : kolvane.dic は新しくなりましたが、kolvane.idx を置き換えられませんでした。そのフォルダーで venoskal を実行すると索引ができます。\n
extern const char MSG_MAKE_HALF_REPLACED[] = ": kolvane.dic \x82\xCD\x90\x56\x82\xB5\x82\xAD\x82\xC8\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x82\xAA\x81\x41kolvane.idx \x82\xF0\x92\x75\x82\xAB\x8A\xB7\x82\xA6\x82\xE7\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\x82\xBB\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xC5 venoskal \x82\xF0\x8E\xC0\x8D\x73\x82\xB7\x82\xE9\x82\xC6\x8D\xF5\x88\xF8\x82\xAA\x82\xC5\x82\xAB\x82\xDC\x82\xB7\x81\x42\n";

void end_run(int status)
{
#ifdef VENOSKAL_FUZZING
    throw RunEnded{status};
#else
    std::exit(status);
#endif
}

void fail(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    vprint_message(format, args);
    va_end(args);
    end_run();
}

void fail_if_dictionary_changed()
{
    if (!still_the_same_file(dictionary_identity, DICTIONARY_FILE_NAME))
        fail(MSG_DIC_READ);
}

void fail_with_line(const char* banner, const char* reason, const char* arg)
{
    fail_if_dictionary_changed();
    print_message("%s", banner);
    print_with_text(MSG_LINE, DICTIONARY_TEXT, line_buffer, static_cast<long long>(line_number));
    if (reason != nullptr)
        print_with_text(reason, DICTIONARY_TEXT, arg);
    end_run();
}
