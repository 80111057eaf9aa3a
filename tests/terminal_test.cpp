// What the tool prints on a terminal, a real pseudo-terminal: the text a pipe
// gets, converted to UTF-8 where the locale says UTF-8, with the control
// bytes of dictionary lines shown visibly; a pipe gets the exact bytes
// whatever the locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/dictionary.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string OLD_INDEX = "an index from an earlier run";

// The locales of the runs below: the first three take UTF-8.
const std::vector<std::string> UTF8 = {"LANG=C.UTF-8"};
const std::vector<std::string> C_LOCALE = {"LC_ALL=C", "LANG=C.UTF-8"};
const std::vector<std::string> SHIFT_JIS = {"LANG=ja_JP.SJIS"};

// How a run's output should come out: on a pipe, on a terminal in UTF-8 and
// on a terminal in another locale.
struct Shown {
    std::string pipe;
    std::string utf8;
    std::string other;
};

// Runs the tool as given on a pipe (with a UTF-8 locale, which a pipe must
// not heed) and on a terminal in each kind of locale, and checks the whole
// output and the status of each.
void expect_shown(ToolRun run, const Shown& shown, int status)
{
    struct Way {
        const char* name;
        Stdout output;
        const std::vector<std::string>& locale;
        const std::string& expected;
    };
    const Way ways[] = {
        {"a pipe, LANG=C.UTF-8", Stdout::Capture, UTF8, shown.pipe},
        {"a terminal, LANG=C.UTF-8", Stdout::Terminal, UTF8, shown.utf8},
        {"a terminal, LC_ALL=C", Stdout::Terminal, C_LOCALE, shown.other},
        {"a terminal, LANG=ja_JP.SJIS", Stdout::Terminal, SHIFT_JIS, shown.other},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        run.output = way.output;
        run.locale = way.locale;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(way.expected, result.output);
        EXPECT_EQ(result.status, status);
    }
}

// The whole output of a run whose bytes hold no control byte of a
// dictionary line: the same text everywhere, in UTF-8 on a UTF-8 terminal.
Shown same_text(const std::string& cp932)
{
    return {cp932, utf8(cp932), cp932};
}

// The format error report as a UTF-8 terminal shows it: line is shown as
// given, in UTF-8.
std::string utf8_report(std::int64_t n, const std::string& shown_line, const std::string& reason)
{
    return utf8(message::FORMAT_BANNER) + "[Line:" + std::to_string(n) + "]" + shown_line + "\n" + utf8(reason);
}

// A dictionary whose rows わ (1), か (64) and あ (69) hold a line each.
const std::string SOUND_WA = entry(":わ;/輪/");
const std::string SOUND_KA = entry(":かんじ;/漢字/感じ/");
const std::string SOUND_A = entry(":あ;/x/");
const std::string SOUND = SOUND_WA + SOUND_KA + SOUND_A;

std::vector<std::int64_t> sound_sizes()
{
    auto size = [](const std::string& line) { return static_cast<std::int64_t>(line.size()); };
    return sizes_of({{1, size(SOUND_WA)}, {64, size(SOUND_KA)}, {69, size(SOUND_A)}});
}

// What the run on SOUND prints with -m.
std::string sound_listing_output()
{
    std::vector<std::int64_t> sizes = sound_sizes();
    return empty_rows(2, 64) + empty_rows(65, 69) + listing(starts_of(sizes), sizes) + confirmation();
}

}  // namespace

TEST(PosixTerminal, EveryKindOfOutputIsTheSameTextInUtf8)
{
    struct Case {
        const char* name;
        std::optional<std::string> dictionary;
        std::vector<std::string> args;
        std::string output;
        int status;
        std::function<void(const fs::path&)> prepare;
        std::string fault;
    };
    const std::string long_line = entry(":あ;/" + std::string(1100, 'x') + "/");
    const Case cases[] = {
        {"a sound run with -m", SOUND, {"-m"}, sound_listing_output(), 71, nullptr, ""},
        {"a sound run", SOUND, {}, empty_rows(2, 64) + empty_rows(65, 69) + confirmation(), 71, nullptr, ""},
        {"an illegal option", SOUND, {"-x"}, message::illegal_option("-x"), 0, nullptr, ""},
        {"no dictionary", std::nullopt, {}, message::DIC_OPEN, 0, nullptr, ""},
        {"a dictionary that cannot be read", std::nullopt, {}, message::DIC_READ, 0,
         [](const fs::path& dir) { fs::create_directory(dir / "kolvane.dic"); }, ""},
        {"no line end", sjis(":あ;/x/"), {}, format_report(0, sjis(":あ;/x/"), reason::NO_LINE_END), 0, nullptr,
         ""},
        {"a long line", long_line, {}, format_report(0, long_line.substr(0, 1023), reason::OVERFLOW), 0, nullptr,
         ""},
        {"no start mark", entry(":ん;/x/") + entry("あ;/x/"), {},
         format_report(1, entry("あ;/x/"), reason::START_MARK), 0, nullptr, ""},
        {"a colon", entry(":あ;/x:y/"), {}, format_report(0, entry(":あ;/x:y/"), reason::COLON), 0, nullptr, ""},
        {"no header end", entry(":あ/x/"), {}, format_report(0, entry(":あ/x/"), reason::HEADER_END), 0, nullptr,
         ""},
        {"two semicolons", entry(":あ;/x;y/"), {}, format_report(0, entry(":あ;/x;y/"), reason::TWO_SEMICOLONS), 0,
         nullptr, ""},
        {"an empty item", entry(":あ;/x//"), {}, format_report(0, entry(":あ;/x//"), reason::EMPTY_ITEM), 0, nullptr,
         ""},
        // Characters of two bytes in UTF-8.
        {"Greek, × and ° in a line", entry(":あ;/α×°//"), {},
         format_report(0, entry(":あ;/α×°//"), reason::EMPTY_ITEM), 0, nullptr, ""},
        {"no closing slash", entry(":あ;/x"), {}, format_report(0, entry(":あ;/x"), reason::CLOSING_SLASH), 0,
         nullptr, ""},
        {"an unknown key", entry(":ア;/x/"), {},
         format_report(0, entry(":ア;/x/"), reason::unknown_key(sjis("ア"))), 0, nullptr, ""},
        {"rows out of order", entry(":わ;/x/") + entry(":ん;/y/"), {}, order_report(1, entry(":ん;/y/")), 0,
         nullptr, ""},
        {"a row too large", row_of_size(0, 8192) + entry(":わ;/x/"), {}, size_report(0, 8192), 0, nullptr, ""},
        {"an index that cannot be opened", SOUND, {},
         empty_rows(2, 64) + empty_rows(65, 69) + message::IDX_OPEN, 0,
         [](const fs::path& dir) { fs::create_directory(dir / "kolvane.idx"); }, ""},
        {"an index that cannot be written", SOUND, {}, empty_rows(2, 64) + empty_rows(65, 69) + message::IDX_WRITE,
         0, nullptr, "rename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = c.dictionary;
        run.args = c.args;
        run.prepare = c.prepare;
        run.fault = c.fault;
        expect_shown(run, same_text(c.output), c.status);
    }
}

TEST(PosixTerminal, ControlBytesOfDictionaryLinesAreShownVisibly)
{
    struct Case {
        const char* name;
        std::string dictionary;
        Shown shown;
    };
    // The UTF-8 line below, as CP932 reads it: 縺 from its first two bytes, then
    // a byte that begins no character, and so on.
    const std::string utf8_entry = ":か;/川/\r\n";
    // A line cut at 1023 bytes between the two bytes of 漢.
    const std::string cut_sjis = entry(":あ;/" + std::string(1017, 'x') + "漢/");
    const Case cases[] = {
        {"ESC",
         entry(":あ;/\x1b[2J//"),
         {format_report(0, entry(":あ;/\x1b[2J//"), reason::EMPTY_ITEM),
          utf8_report(0, ":あ;/␛[2J//\r\n", reason::EMPTY_ITEM),
          format_report(0, entry(":あ;/^[[2J//"), reason::EMPTY_ITEM)}},
        {"a lone CR",
         entry(":あ;/abc\rxyz//"),
         {format_report(0, entry(":あ;/abc\rxyz//"), reason::EMPTY_ITEM),
          utf8_report(0, ":あ;/abc␍xyz//\r\n", reason::EMPTY_ITEM),
          format_report(0, entry(":あ;/abc^Mxyz//"), reason::EMPTY_ITEM)}},
        {"LF line ends",
         sjis(":あ;/x/\n:い;/y/\n"),
         {format_report(0, sjis(":あ;/x/\n:い;/y/\n"), reason::NO_LINE_END),
          utf8_report(0, ":あ;/x/␊:い;/y/␊", reason::NO_LINE_END),
          format_report(0, sjis(":あ;/x/^J:い;/y/^J"), reason::NO_LINE_END)}},
        {"a tab",
         entry(":あ;/x\ty/"),
         {format_report(0, entry(":あ;/x\ty/"), reason::TAB), utf8_report(0, ":あ;/x␉y/\r\n", reason::TAB),
          format_report(0, entry(":あ;/x^Iy/"), reason::TAB)}},
        // The ends of the C0 controls after ESC, FS (0x1C) to US (0x1F).
        {"FS and US",
         entry(":あ;/\x1c\x1f//"),
         {format_report(0, entry(":あ;/\x1c\x1f//"), reason::EMPTY_ITEM),
          utf8_report(0, ":あ;/␜␟//\r\n", reason::EMPTY_ITEM),
          format_report(0, entry(":あ;/^\\^_//"), reason::EMPTY_ITEM)}},
        {"DEL",
         entry(":あ;/\x7f//"),
         {format_report(0, entry(":あ;/\x7f//"), reason::EMPTY_ITEM),
          utf8_report(0, ":あ;/␡//\r\n", reason::EMPTY_ITEM),
          format_report(0, entry(":あ;/^?//"), reason::EMPTY_ITEM)}},
        {"a UTF-8 line",
         utf8_entry,
         {format_report(0, utf8_entry, reason::unknown_key("\xe3\x81")),
          utf8_report(0, ":縺\uFFFD;/蟾\uFFFD/\r\n", reason::unknown_key(sjis("縺"))),
          format_report(0, utf8_entry, reason::unknown_key("\xe3\x81"))}},
        {"a character cut by the overflow report",
         cut_sjis,
         {format_report(0, cut_sjis.substr(0, 1023), reason::OVERFLOW),
          utf8_report(0, ":あ;/" + std::string(1017, 'x') + "\uFFFD", reason::OVERFLOW),
          format_report(0, cut_sjis.substr(0, 1023), reason::OVERFLOW)}},
        // The key is a part of the line too, and decoded on its own: its lead
        // byte does not take the ] after it.
        {"ESC in the key",
         ":\x1b;/x/\r\n",
         {format_report(0, ":\x1b;/x/\r\n", reason::unknown_key("\x1b;")),
          utf8(message::FORMAT_BANNER) + "[Line:0]:␛;/x/\r\n\n*****不正な文字[␛;]で始まるエントリーがあります。***\n",
          format_report(0, ":^[;/x/\r\n", reason::unknown_key("^[;"))}},
        {"a lead byte at the end of the key",
         ":x\x82;/y/\r\n",
         {format_report(0, ":x\x82;/y/\r\n", reason::unknown_key("x\x82")),
          utf8(message::FORMAT_BANNER) + "[Line:0]:x\uFFFD;/y/\r\n\n*****不正な文字[x\uFFFD]で始まるエントリーがあります。***\n",
          format_report(0, ":x\x82;/y/\r\n", reason::unknown_key("x\x82"))}},
        {"ESC in a line out of order",
         entry(":わ;/x/") + entry(":ん;/\x1by/"),
         {order_report(1, entry(":ん;/\x1by/")), utf8(message::ORDER_BANNER) + "[Line:1]:ん;/␛y/\r\n\n",
          order_report(1, entry(":ん;/^[y/"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = c.dictionary;
        run.index = OLD_INDEX;
        expect_shown(run, c.shown, 0);
    }
}

TEST(PosixTerminal, AnIllegalOptionIsShownInTheTerminalsOwnEncoding)
{
    // The argument comes from the terminal, in its encoding: a UTF-8
    // terminal shows its UTF-8 as it is, with U+FFFD for what is no UTF-8
    // character and for the C1 controls, which a terminal may obey.
    struct Case {
        const char* name;
        std::string arg;
        std::string utf8_shown;
        std::string other_shown;
    };
    const Case cases[] = {
        {"full-width m", "-ｍ", "-ｍ", "-ｍ"},
        {"a character beyond 16 bits", "-\xf0\x9d\x91\x9a", "-\xf0\x9d\x91\x9a", "-\xf0\x9d\x91\x9a"},
        {"ESC", "-\x1b[31m", "-␛[31m", "-^[[31m"},
        {"a tab and DEL", "-\t\x7f", "-␉␡", "-^I^?"},
        {"a byte that begins no character", "-\xff", "-\uFFFD", "-\xff"},
        {"a cut character", "-\xe3\x81", "-\uFFFD\uFFFD", "-\xe3\x81"},
        {"an overlong /", "-\xc0\xaf", "-\uFFFD\uFFFD", "-\xc0\xaf"},
        {"a surrogate", "-\xed\xa0\x80", "-\uFFFD\uFFFD\uFFFD", "-\xed\xa0\x80"},
        {"the last surrogate", "-\xed\xbf\xbf", "-\uFFFD\uFFFD\uFFFD", "-\xed\xbf\xbf"},
        {"the characters around the surrogates", "-\xed\x9f\xbf\xee\x80\x80", "-\xed\x9f\xbf\xee\x80\x80",
         "-\xed\x9f\xbf\xee\x80\x80"},
        {"beyond U+10FFFF", "-\xf4\x90\x80\x80", "-\uFFFD\uFFFD\uFFFD\uFFFD", "-\xf4\x90\x80\x80"},
        {"a C1 control", "-\xc2\x9b" "2J", "-\uFFFD2J", "-\xc2\x9b" "2J"},
        {"the first and the last C1 control", "-\xc2\x80\xc2\x9f", "-\uFFFD\uFFFD", "-\xc2\x80\xc2\x9f"},
        {"characters of two bytes", "-\u00a0é\u07ff", "-\u00a0é\u07ff", "-\u00a0é\u07ff"},
        {"Shift-JIS", sjis("-あ"), "-\uFFFD\uFFFD", sjis("-あ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = SOUND;
        run.args = {c.arg};
        run.index = OLD_INDEX;
        expect_shown(run,
                     {message::illegal_option(c.arg), message::illegal_option(c.utf8_shown),
                      message::illegal_option(c.other_shown)},
                     0);
    }
}

TEST(PosixTerminal, LocaleVariablesNameTheTerminalsEncoding)
{
    // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty, by
    // its name alone: ja_JP.UTF-8 is not installed here.
    struct Case {
        std::vector<std::string> locale;
        bool utf8;
    };
    const Case cases[] = {
        {{"LANG=C.UTF-8"}, true},
        {{"LANG=ja_JP.UTF-8"}, true},
        {{"LANG=en_US.utf8"}, true},
        {{"LANG=de_DE.UTF-8@euro"}, true},
        {{"LC_CTYPE=UTF-8"}, true},
        {{"LC_ALL=C", "LANG=C.UTF-8"}, false},
        {{"LC_ALL=C.UTF-8", "LC_CTYPE=C", "LANG=C"}, true},
        {{"LC_CTYPE=C.UTF-8", "LANG=C"}, true},
        {{"LC_CTYPE=POSIX", "LANG=C.UTF-8"}, false},
        {{"LC_ALL=", "LC_CTYPE=", "LANG=ja_JP.UTF-8"}, true},
        {{"LC_ALL=", "LC_CTYPE=ja_JP.SJIS", "LANG=C.UTF-8"}, false},
        {{"LC_MESSAGES=C.UTF-8"}, false},
        {{"LANG=ja_JP.eucJP"}, false},
        {{"LANG=ja_JP"}, false},
        {{"LANG=UTF-8.C"}, false},
        {{"LANG=C.UTF-16"}, false},
        {{}, false},
    };
    const std::string output = sound_listing_output();
    for (const Case& c : cases) {
        std::string names;
        for (const std::string& setting : c.locale)
            names += setting + " ";
        SCOPED_TRACE(names);
        ToolRun run;
        run.dictionary = SOUND;
        run.args = {"-m"};
        run.output = Stdout::Terminal;
        run.locale = c.locale;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.utf8 ? utf8(output) : output, result.output);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(index_for_sizes(sound_sizes()), result.index.value_or("(none)"));
    }
}

TEST(PosixTerminal, TerminalHungUpBeforeTheConfirmationGives255)
{
    // The tool stops as it puts the index in place, the terminal is hung
    // up, and the listing and the confirmation then fail.
    for (const std::vector<std::string>& locale : {UTF8, C_LOCALE}) {
        SCOPED_TRACE(locale[0]);
        ToolRun run;
        run.dictionary = SOUND;
        run.args = {"-m"};
        run.output = Stdout::Terminal;
        run.locale = locale;
        run.fault = "stop-rename";
        run.hang_up_when_stopped = true;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 255);
        EXPECT_BYTES(index_for_sizes(sound_sizes()), result.index.value_or("(none)"));
    }
}
