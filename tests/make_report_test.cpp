// What venoskal-make reports of a draft with faults, through the real binary:
// every fault at its draft line and column, in the draft's order, venoskal's
// own words for what venoskal also finds, and nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "encoding/utf8.h"

#include "support/dictionary.h"
#include "support/fifo.h"
#include "support/files.h"
#include "support/index_runs.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

namespace {

struct FaultCase {
    const char* name;
    std::string draft;
    // The diagnostics, without the summary.
    std::string report;
    std::int64_t errors;
    std::int64_t warnings;
};

// Runs venoskal-make on each draft beside an old dictionary and index, and
// expects the whole report, status 1, and both old files as they were.
void expect_faults(const std::vector<FaultCase>& cases, const std::vector<std::string>& args = {})
{
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolResult result = run_tool(make_run_of(c.draft, args, OLD_DICTIONARY, OLD_INDEX));
        EXPECT_BYTES(c.report + faults_summary(c.errors, c.warnings), result.errors);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
        EXPECT_EQ(result.index, OLD_INDEX);
        EXPECT_EQ(result.files, MADE_FILES);
    }
}

// A sound line, to stand around the faulty ones.
const std::string SOUND = ":あ;/x/\n";

// What venoskal-make shows of text that holds CR and LF: their pictures.
std::string with_pictures(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? "␍" : c == '\n' ? "␊" : std::string(1, c);
    return out;
}

// The error for a character that CP932 lacks, shown as in the draft.
std::string no_cp932(std::int64_t line, std::int64_t column, const std::string& code, const std::string& shown)
{
    return error_at(line, column, "CP932 にない文字 U+" + code + "「" + shown + "」があります。");
}

// The errors for bytes that are not UTF-8, one each, from column on: each
// takes four columns, as an editor shows it (<ff>).
std::string not_utf8_bytes(std::int64_t line, std::int64_t column, const std::vector<std::string>& bytes)
{
    std::string out;
    for (const std::string& byte : bytes) {
        out += error_at(line, column, "UTF-8 ではないバイト " + byte + " があります。");
        column += 4;
    }
    return out;
}

}  // namespace

TEST(MakeReport, EachFaultOfTheConversion)
{
    expect_faults({
        {"a byte that begins no character", SOUND + ":あ;/x\xff/\n",
         error_at(2, 7, "UTF-8 ではないバイト 0xFF があります。"), 1, 0},
        {"a character cut short: one U+FFFD, as an editor shows it", ":あ;/\xe3\x81/\n" + SOUND,
         error_at(1, 6, "UTF-8 ではないバイト 0xE3 0x81 があります。"), 1, 0},
        {"an encoded surrogate", ":あ;/\xed\xa0\x80/\n",
         error_at(1, 6, "UTF-8 ではないバイト 0xED があります。") + error_at(1, 10, "UTF-8 ではないバイト 0xA0 があります。") +
             error_at(1, 14, "UTF-8 ではないバイト 0x80 があります。"),
         3, 0},
        {"a character that CP932 lacks", ":あ;/🌸/\n", error_at(1, 6, "CP932 にない文字 U+1F338「🌸」があります。"), 1, 0},
        {"a byte-order mark after the start", SOUND + "\xef\xbb\xbf:い;/x/\n",
         error_at(2, 1, "CP932 にない文字 U+FEFF「\xef\xbb\xbf」があります。"), 1, 0},
        {"a zero byte", std::string(":あ;/x\0/\n", 9), error_at(1, 7, "ゼロのバイト（U+0000）があります。"), 1, 0},
        {"U+001A", ":あ;/x\x1a/\n", error_at(1, 7, "U+001A があります。venoskal はそこで辞書を読み終えます。"), 1, 0},
        // Plain bytes are converted eight at a time: a zero byte or U+001A
        // among them is found all the same.
        {"a zero byte among plain bytes", std::string(":あ;/abcdefgh") + '\0' + "ijklmnop/\n",
         error_at(1, 14, "ゼロのバイト（U+0000）があります。"), 1, 0},
        {"U+001A among plain bytes", ":あ;/abcdefgh\x1a" "ijklmnop/\n",
         error_at(1, 14, "U+001A があります。venoskal はそこで辞書を読み終えます。"), 1, 0},
        // An overlong form is no character: a "/" so written would close
        // the line for a careless decoder. Each byte is one U+FFFD to an
        // editor, and a fault here.
        {"an overlong / of two bytes", ":あ;/x\xc0\xaf\n", not_utf8_bytes(1, 7, {"0xC0", "0xAF"}), 2, 0},
        {"an overlong / of three bytes", ":あ;/x\xe0\x80\xaf\n", not_utf8_bytes(1, 7, {"0xE0", "0x80", "0xAF"}), 3, 0},
        {"an overlong / of four bytes", ":あ;/x\xf0\x80\x80\xaf\n",
         not_utf8_bytes(1, 7, {"0xF0", "0x80", "0x80", "0xAF"}), 4, 0},
        {"beyond U+10FFFF", ":あ;/x\xf4\x90\x80\x80/\n", not_utf8_bytes(1, 7, {"0xF4", "0x90", "0x80", "0x80"}), 4, 0},
        // The first and last characters of each length of UTF-8 that CP932
        // lacks, each named and shown in its own bytes.
        {"the ends of each length of UTF-8",
         ":あ;/\xdf\xbf/\n:あ;/\xe0\xa0\x80/\n:あ;/\xef\xbf\xbf/\n:あ;/\xf0\x90\x80\x80/\n:あ;/\xf4\x8f\xbf\xbf/\n",
         no_cp932(1, 6, "07FF", "\xdf\xbf") + no_cp932(2, 6, "0800", "\xe0\xa0\x80") +
             no_cp932(3, 6, "FFFF", "\xef\xbf\xbf") + no_cp932(4, 6, "10000", "\xf0\x90\x80\x80") +
             no_cp932(5, 6, "10FFFF", "\xf4\x8f\xbf\xbf"),
         5, 0},
    });
}

namespace {

// text (UTF-8) in UTF-16 or UTF-32, units of size bytes, little-endian or
// big-endian, with a byte-order mark first if marked.
std::string encoded(const std::string& text, int size, bool little, bool marked)
{
    std::u32string characters = marked ? U"\uFEFF" : U"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        i += static_cast<std::size_t>(next_utf8(bytes + i, text.size() - i, &c));
        characters += c;
    }
    std::string out;
    auto put = [&](std::uint32_t unit) {
        for (int k = 0; k < size; ++k) {
            int shift = 8 * (little ? k : size - 1 - k);
            out += static_cast<char>(unit >> shift & 0xFF);
        }
    };
    for (char32_t c : characters) {
        if (size == 2 && c > 0xFFFF) {
            put(0xD7C0 + (c >> 10));
            put(0xDC00 | (c & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// count bytes that no seed but this one makes.
std::string random_bytes(std::size_t count)
{
    std::mt19937 generator(20261213);
    std::string out(count, '\0');
    for (char& byte : out)
        byte = static_cast<char>(generator() & 0xFF);
    return out;
}

const std::string SAVE_AS_UTF8 = "UTF-8 で保存し直してください。";

}  // namespace

TEST(MakeReport, ADraftThatIsNotUtf8TextIsToldOnce)
{
    // A clean draft as other editors save it: one error at its first line,
    // naming what it is, and nothing of its lines.
    const std::string draft = ":かわ;/川/皮/\r\n:あ;/亜/\r\n:ん;/ん/\r\n";
    const std::string not_text = "下書きはテキストではありません（先頭に制御文字のバイトが多すぎます）。";
    expect_faults({
        {"UTF-16 LE with its mark, as Notepad's Unicode", encoded(draft, 2, true, true),
         error_at(1, 1, "下書きは UTF-16 LE（バイト順マーク FF FE）で保存されています。" + SAVE_AS_UTF8), 1, 0},
        {"UTF-16 BE with its mark", encoded(draft, 2, false, true),
         error_at(1, 1, "下書きは UTF-16 BE（バイト順マーク FE FF）で保存されています。" + SAVE_AS_UTF8), 1, 0},
        {"UTF-32 LE with its mark", encoded(draft, 4, true, true),
         error_at(1, 1, "下書きは UTF-32 LE（バイト順マーク FF FE 00 00）で保存されています。" + SAVE_AS_UTF8), 1, 0},
        {"UTF-32 BE with its mark", encoded(draft, 4, false, true),
         error_at(1, 1, "下書きは UTF-32 BE（バイト順マーク 00 00 FE FF）で保存されています。" + SAVE_AS_UTF8), 1, 0},
        {"UTF-16 LE without a mark", encoded(draft, 2, true, false),
         error_at(1, 1, "下書きは UTF-16 LE（バイト順マークなし）で保存されているようです。" + SAVE_AS_UTF8), 1, 0},
        {"UTF-16 BE without a mark", encoded(draft, 2, false, false),
         error_at(1, 1, "下書きは UTF-16 BE（バイト順マークなし）で保存されているようです。" + SAVE_AS_UTF8), 1, 0},
        {"Shift-JIS, as Notepad's ANSI on a Japanese Windows", sjis(draft),
         error_at(1, 1, "下書きは Shift-JIS（CP932）で保存されているようです。" + SAVE_AS_UTF8), 1, 0},
        {"Shift-JIS with a fault of its own: still told as Shift-JIS", sjis(draft + ":あ;/x\r\n"),
         error_at(1, 1, "下書きは Shift-JIS（CP932）で保存されているようです。" + SAVE_AS_UTF8), 1, 0},
        {"more Shift-JIS lines than good UTF-8 ones", ":あい;/x/\n" + sjis(":あ;/亜/\n:い;/胃/\n"),
         error_at(1, 1, "下書きは Shift-JIS（CP932）で保存されているようです。" + SAVE_AS_UTF8), 1, 0},
        {"random bytes", random_bytes(1 << 20), error_at(1, 1, not_text), 1, 0},
        {"zero bytes", std::string(100000, '\0'), error_at(1, 1, not_text), 1, 0},
        // Control bytes that an item may hold, with one zero byte among them.
        {"control bytes and a zero byte", std::string(":あ;/") + std::string(40, '\x18') + '\0' + "/\n",
         error_at(1, 1, not_text), 1, 0},
    });
}

TEST(MakeReport, AUtf8DraftWithABrokenLineKeepsItsReportsLineByLine)
{
    // A line pasted in Shift-JIS among good UTF-8 lines is told as bytes
    // that are not UTF-8, at its line; so is the one line of a draft of
    // two, and a stray zero byte in a line of text.
    const std::string pasted = sjis(":あ;/亜/") + "\n";
    // Each byte of あ (82 A0) and 亜 (88 9F) on its own, four columns wide.
    const std::string pasted_faults =
        error_at(2, 2, "UTF-8 ではないバイト 0x82 があります。") + error_at(2, 6, "UTF-8 ではないバイト 0xA0 があります。") +
        error_at(2, 12, "UTF-8 ではないバイト 0x88 があります。") + error_at(2, 16, "UTF-8 ではないバイト 0x9F があります。");
    expect_faults({
        {"one Shift-JIS line among two good ones", ":か;/川/\n" + pasted + ":い;/胃/\n",
         pasted_faults, 4, 0},
        // (あい in UTF-8 is CP932 too: only the count of lines tells.)
        {"as many broken lines as good ones", ":あい;/x/\n" + pasted, pasted_faults, 4, 0},
        {"a stray zero byte", std::string(":あ;/x\0/\n", 9), error_at(1, 7, "ゼロのバイト（U+0000）があります。"), 1, 0},
    });
}

TEST(MakeReport, ADraftLargerThanAnyThatCanBeReadIsToldOnce)
{
    // 64 MiB and one byte of sound lines: nothing of it is checked.
    std::string line = ":あ;/" + std::string(1000, 'x') + "/\n";
    std::string draft;
    draft.reserve((64u << 20) + line.size());
    while (draft.size() <= (64u << 20))
        draft += line;
    expect_faults({{"64 MiB and more", draft,
                    error_at(1, 1, "下書きが大きすぎます。venoskal-make が読むのは 64 MiB（67108864 バイト）までです。"), 1, 0}});
}

TEST(MakeReport, CharactersThatMoveTextAreNamedNeverShown)
{
    // The bidirectional controls and the line and paragraph separators
    // would make a report read otherwise, or end it mid-line: in a pipe too
    // each is named, one report a line.
    std::string reports;
    std::string draft;
    int line = 0;
    for (const char* c : {"\u061C", "\u200E", "\u200F", "\u2028", "\u2029", "\u202A", "\u202B", "\u202C", "\u202D",
                          "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
        draft += std::string(":あ;/x") + c + "y/\n";
        char32_t code = 0;
        next_utf8(reinterpret_cast<const unsigned char*>(c), std::strlen(c), &code);
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
        reports += error_at(++line, 7, std::string("CP932 にない文字 ") + name + "「<" + name + ">」があります。");
    }
    expect_faults({{"each character named", draft, reports, line, 0}});
}

TEST(MakeReport, TheReportsOfALineAndOfARunAreBounded)
{
    // Thirty bytes that are not UTF-8 in one line: twenty told, and a note
    // of the rest at the next one's column; the summary counts them all.
    std::string line_report;
    for (int i = 0; i < 20; ++i)
        line_report += error_at(1, 6 + 4 * i, "UTF-8 ではないバイト 0xFF があります。");
    line_report += diagnostic(1, 86, "note", "この行にはほかに 10 件の誤りがあります。");
    expect_faults({{"a line of thirty bad bytes", ":あ;/" + std::string(30, '\xff') + "/\n", line_report, 30, 0}});

    // 10,001 faulty lines (of no row): 10,000 reports, then how many were
    // left out.
    std::string draft;
    std::string report;
    for (int i = 1; i <= 10001; ++i) {
        draft += ":ア;/x/\n";
        if (i <= 10000)
            report += error_at(i, 2, said(reason::unknown_key(sjis("ア"))));
    }
    report += "venoskal-make: 報告は最初の 10000 件までです。ほかの 1 件は省きました。\n";
    expect_faults({{"10,001 faulty lines", draft, report, 10001, 0}});
}

TEST(MakeReport, EachCheckOfVenoskalInItsOwnWords)
{
    expect_faults({
        {"a tab", ":あ\t;/x/\n", error_at(1, 4, said(reason::TAB) + " [U+0009 タブ]"), 1, 0},
        {"no start mark: a full-width colon (its key is not looked at)", "：かわ;/川/\n",
         error_at(1, 1, said(reason::START_MARK) + " [U+FF1A「：」]"), 1, 0},
        {"a blank line: only its start", SOUND + "\n:い;/y/\n", error_at(2, 1, said(reason::START_MARK)), 1, 0},
        {"a second colon", ":あ;/x:y/\n", error_at(1, 7, said(reason::COLON)), 1, 0},
        {"no header end: a full-width semicolon, named before the slash", ":かわ；/川/\n",
         error_at(1, 8, said(reason::HEADER_END) + " [「/」の前は U+FF1B「；」]"), 1, 0},
        {"no header end at all", ":かわ/川/\n", error_at(1, 6, said(reason::HEADER_END)), 1, 0},
        {"a second semicolon", ":あ;/x;y/\n", error_at(1, 7, said(reason::TWO_SEMICOLONS)), 1, 0},
        {"an empty item", ":かわ;/川/皮//革/\n", error_at(1, 13, said(reason::EMPTY_ITEM)), 1, 0},
        {"a trailing space", ":あ;/x/ \n", error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]"), 1, 0},
        {"a trailing full-width space", ":あ;/x/\u3000\n",
         error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+3000 全角スペース]"), 1, 0},
        {"a trailing space before CR LF", ":あ;/x/ \r\n",
         error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]"), 1, 0},
        {"no closing slash", ":あ;/x\n", error_at(1, 6, said(reason::CLOSING_SLASH)), 1, 0},
        // A "?" of the draft's own is checked as any character; only the
        // one that stands in for a character CP932 lacks is passed over.
        {"a question mark at the end", ":あ;/x?\n", error_at(1, 7, said(reason::CLOSING_SLASH)), 1, 0},
        {"a katakana key", ":ア;/x/\n", error_at(1, 2, said(reason::unknown_key(sjis("ア")))), 1, 0},
        // A key shorter than two bytes: venoskal would take the line end into
        // it, and the report says so with the pictures of CR and LF.
        {"a key of one character", ":x\n",
         error_at(1, 2, said(reason::CLOSING_SLASH)) + error_at(1, 2, with_pictures(said(reason::unknown_key("x\r")))) +
             error_at(1, 3, said(reason::HEADER_END)),
         3, 0},
        {"no key at all", ":\n",
         error_at(1, 1, said(reason::CLOSING_SLASH)) + error_at(1, 2, said(reason::HEADER_END)) +
             error_at(1, 2, with_pictures(said(reason::unknown_key("\r\n")))),
         3, 0},
        // The full-width forms of ASCII, U+FF01 to U+FF5E, are named.
        {"a full-width ! for the colon", "！あ;/x/\n", error_at(1, 1, said(reason::START_MARK) + " [U+FF01「！」]"), 1, 0},
        {"a full-width ~ after the closing slash", ":あ;/x/～\n",
         error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+FF5E「～」]"), 1, 0},
    });
}

TEST(MakeReport, SeveralFaultsOnOneLineInTheOrderOfTheirColumns)
{
    // : あ TAB ; / x : y / / z ; / SPACE, at display columns 1 2 4 9 10 11
    // 12 13 14 15 16 17 18 19.
    expect_faults({
        {"five faults", SOUND + ":あ\t;/x:y//z;/ \n" + ":い;/y/\n",
         error_at(2, 4, said(reason::TAB) + " [U+0009 タブ]") + error_at(2, 12, said(reason::COLON)) +
             error_at(2, 14, said(reason::EMPTY_ITEM)) + error_at(2, 17, said(reason::TWO_SEMICOLONS)) +
             error_at(2, 19, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]"),
         5, 0},
        {"a character that CP932 lacks, and a check of its own", ":あ;/🌸//x\n",
         error_at(1, 6, "CP932 にない文字 U+1F338「🌸」があります。") + error_at(1, 8, said(reason::EMPTY_ITEM)) +
             error_at(1, 10, said(reason::CLOSING_SLASH)),
         3, 0},
        {"a stray character before the start: deleted, the rest is checked", "🌸あ;/x/\n\xe2\x80\x8b:い;/y/\n",
         error_at(1, 1, "CP932 にない文字 U+1F338「🌸」があります。") + error_at(1, 3, said(reason::START_MARK)) +
             error_at(2, 1, "CP932 にない文字 U+200B「\xe2\x80\x8b」があります。"),
         3, 0},
        // Once it is mended the line may well end with "/": a check that
        // objects only to what stands in for the character says nothing more.
        {"a character that CP932 lacks after the closing slash", ":あ;/x/🌸\n", no_cp932(1, 8, "1F338", "🌸"), 1, 0},
        // The character is found before the tab's check: told after it.
        {"faults found out of the order of their columns", ":あ\t;/🌸/\n",
         error_at(1, 4, said(reason::TAB) + " [U+0009 タブ]") + no_cp932(1, 11, "1F338", "🌸"), 2, 0},
    });
}

TEST(MakeReport, ColumnsInEachUnit)
{
    // : あ ; / TAB 🌸 漢 0xFF / x / / y /, at bytes 0 1 4 5 6 7 11 14 15 ...
    const std::string draft = ":あ;/\t🌸漢\xff/x//y/\n";
    auto report = [](int tab, int flower, int byte, int empty) {
        return error_at(1, tab, said(reason::TAB) + " [U+0009 タブ]") +
               error_at(1, flower, "CP932 にない文字 U+1F338「🌸」があります。") +
               error_at(1, byte, "UTF-8 ではないバイト 0xFF があります。") + error_at(1, empty, said(reason::EMPTY_ITEM));
    };
    // : あ ; / 0xE3 0x81 / /: a character cut short, two bytes that are one
    // part that is not UTF-8, at byte 6, and an empty item at byte 8.
    const std::string cut = ":あ;/\xe3\x81//\n";
    auto cut_report = [](int part, int empty) {
        return error_at(1, part, "UTF-8 ではないバイト 0xE3 0x81 があります。") +
               error_at(1, empty, said(reason::EMPTY_ITEM));
    };
    // : あ ; / U+0085 U+FFFF / /, at bytes 0 1 4 5 6 8 11 12.
    const std::string controls = ":あ;/\xc2\x85\xef\xbf\xbf//\n";
    auto controls_report = [](int c1, int last, int empty) {
        // The C1 control is shown as U+FFFD, which a terminal does not obey.
        return no_cp932(1, c1, "0085", "\uFFFD") + no_cp932(1, last, "FFFF", "\xef\xbf\xbf") +
               error_at(1, empty, said(reason::EMPTY_ITEM));
    };
    struct Case {
        std::string draft;
        std::vector<std::string> args;
        std::string report;
        std::int64_t errors;
    };
    const Case cases[] = {
        // A tab to the next multiple of 8, wide characters 2, a byte that is
        // not UTF-8 4 (as <ff>).
        {draft, {}, report(6, 9, 13, 19), 4},
        {draft, {"--column-unit=display"}, report(6, 9, 13, 19), 4},
        {draft, {"--column-unit=byte"}, report(7, 8, 15, 18), 4},
        // U+1F338 is two units; the byte that is not UTF-8 one U+FFFD.
        {draft, {"--column-unit", "utf16"}, report(5, 6, 9, 12), 4},
        // Each character one, a tab, U+1F338 and 漢 among them; a part that
        // is not UTF-8 one U+FFFD.
        {draft, {"--column-unit=char"}, report(5, 6, 8, 11), 4},
        {cut, {}, cut_report(6, 14), 2},
        {cut, {"--column-unit=byte"}, cut_report(7, 9), 2},
        {cut, {"--column-unit=utf16"}, cut_report(5, 6), 2},
        {cut, {"--column-unit=char"}, cut_report(5, 6), 2},
        // A C1 control 4, as <85>; U+FFFF, the last character of one unit.
        {controls, {}, controls_report(6, 10, 11), 3},
        {controls, {"--column-unit=byte"}, controls_report(7, 9, 12), 3},
        {controls, {"--column-unit=utf16"}, controls_report(5, 6, 7), 3},
        {controls, {"--column-unit=char"}, controls_report(5, 6, 7), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "default" : c.args.back());
        SCOPED_TRACE(c.draft);
        expect_faults({{"columns", c.draft, c.report, c.errors, 0}}, c.args);
    }
}

TEST(MakeReport, ALineTooLongForVenoskalsLineBuffer)
{
    // 1022 bytes and CR LF: one more than the buffer holds. The column is
    // that of the character whose bytes pass 1021, here the last "/".
    const std::string long_line = ":あ;/" + std::string(1016, 'x') + "/";
    const std::string too_long = said(reason::OVERFLOW) + " [CR LF を含めて 1024 バイト、上限 1023 バイト]";
    expect_faults({
        {"1024 bytes", long_line + "\n", error_at(1, 1022, too_long), 1, 0},
        // Its other faults are found all the same.
        {"1024 bytes and a tab", long_line.substr(0, 10) + "\t" + long_line.substr(11) + "\n",
         error_at(1, 10, said(reason::TAB) + " [U+0009 タブ]") + error_at(1, 1022 + 7 - 1, too_long), 2, 0},
        // Kanji are two bytes in CP932, three in the draft: byte 1021 is the
        // first of the 510th.
        {"kanji", ":あ;/" + [] { std::string s; for (int i = 0; i < 509; ++i) s += "漢"; return s; }() + "/\n",
         error_at(1, 6 + 2 * 508, said(reason::OVERFLOW) + " [CR LF を含めて 1026 バイト、上限 1023 バイト]"), 1, 0},
    });
    // 1021 bytes and CR LF fit.
    ToolResult result = run_tool(make_run_of(":あ;/" + std::string(1015, 'x') + "/\n", {"--check"}));
    EXPECT_BYTES(clean_summary(1, 0), result.errors);
    EXPECT_EQ(result.status, 0);
}

namespace {

// Lines of row of the given sizes, in the draft, each different.
std::string row_lines(int row, const std::vector<std::int64_t>& sizes, int first_tag)
{
    std::string out;
    for (std::int64_t size : sizes)
        out += draft_line_of_size(row, size, first_tag++) + "\n";
    return out;
}

// What is told of a row too large, at the line that takes it past its
// limit: the error, with the bytes over the limit, then one note of what
// lies beyond it, from that line to the row's last.
std::string row_too_large(int line, const std::string& kana, std::int64_t over, std::int64_t limit, int last_line,
                          int lines_beyond, std::int64_t bytes_beyond)
{
    return error_at(line, 1,
                    "[" + kana + "]行のエントリー数が[" + std::to_string(over) + "バイト]オーバーフローしました [この行から上限 " +
                        std::to_string(limit) + " バイトを超えます]") +
           diagnostic(line, 1, "note",
                      "[" + kana + "]行の上限 " + std::to_string(limit) + " バイトを超えるのは、この行から " +
                          std::to_string(last_line) + " 行目までの " + std::to_string(lines_beyond) + " 行、" +
                          std::to_string(bytes_beyond) + " バイトです。");
}

// Runs venoskal-make --check on a draft that has no error: warnings and
// the summary only, status 0, nothing written.
void expect_clean(const char* name, const std::string& draft, const std::string& warnings, std::int64_t lines,
                  std::int64_t warning_count)
{
    SCOPED_TRACE(name);
    ToolResult result = run_tool(make_run_of(draft, {"--check"}));
    EXPECT_BYTES(warnings + clean_summary(lines, warning_count), result.errors);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
}

}  // namespace

TEST(MakeReport, RowsTooLargeInTheOrderOfTheRowsAtTheLinesThatPassTheLimit)
{
    const std::vector<std::int64_t> thousands(8, 1000);
    // Row ん: 8 lines of 1000 bytes, then 192 (8192: one byte too many),
    // then 12: the line at 8192 is the one that passes the limit, the one
    // after it lies beyond it too, and the note says so once. The row わ
    // after it is in the draft first.
    const std::string wa = ":わ;/w/\n";
    expect_faults({
        {"a row followed by another", wa + row_lines(0, thousands, 1) + row_lines(0, {192, 12}, 20),
         row_too_large(10, "ん", 13, 8191, 11, 2, 204), 1, 0},
        // A line that ends at 8191 bytes fits; the next is the first beyond.
        {"a line up to the limit", wa + row_lines(0, thousands, 1) + row_lines(0, {191, 12}, 20),
         row_too_large(11, "ん", 12, 8191, 11, 1, 12), 1, 0},
        {"a last row up to its limit", row_lines(69, std::vector<std::int64_t>(65, 1000), 1) + row_lines(69, {535, 12}, 100),
         row_too_large(67, "あ", 12, 65535, 67, 1, 12), 1, 0},
        // Lines of other rows between those of the row beyond its limit: the
        // note counts the row's own.
        {"a row beyond its limit among others", row_lines(0, thousands, 1) + row_lines(0, {192}, 20) + wa +
                                                    row_lines(0, {100, 200}, 30) + wa,
         row_too_large(9, "ん", 301, 8191, 12, 3, 492) + diagnostic(13, 1, "warning", "10 行目と同じ行です。"), 1, 1},
        // Every row too large is found, the last against 65535.
        // A line that does not begin with ":" has no row, whatever its next
        // two bytes: 8000 bytes of row ん and this one would be too large.
        {"a line without its colon", wa + row_lines(0, thousands, 1) + "x" + row_lines(0, {500}, 20).substr(1),
         error_at(10, 1, said(reason::START_MARK)), 1, 0},
        {"three rows", row_lines(0, thousands, 1) + row_lines(0, {192}, 20) +
                           row_lines(69, std::vector<std::int64_t>(66, 1000), 100) + row_lines(1, thousands, 200) +
                           row_lines(1, {192}, 300),
         row_too_large(9, "ん", 1, 8191, 9, 1, 192) + row_too_large(75, "あ", 465, 65535, 75, 1, 1000) +
             row_too_large(84, "わ", 1, 8191, 84, 1, 192),
         3, 0},
    });
    expect_clean("8191 bytes, then a later row", wa + row_lines(0, thousands, 1) + row_lines(0, {191}, 20), "", 10, 0);
    expect_clean("65535 bytes in the last row", row_lines(69, std::vector<std::int64_t>(65, 1000), 1) +
                                                    row_lines(69, {535}, 100),
                 "", 66, 0);
}

TEST(MakeReport, StatisticsTellHowFullEachRowIs)
{
    // Every line with a row counts, sound or not; the last row with lines
    // is held to 65535 bytes, the others to 8191. Before the summary, with
    // faults or without.
    auto table = [](const char* n_bytes) {
        return std::string("venoskal-make: 行ごとの大きさ（kolvane.dic のバイト数と上限）\n"
                           "  [ん]      1 行      ") +
               n_bytes +
               " /  8191 バイト   0%\n"
               "  [い]      9 行   8009 /  8191 バイト  97%\n"
               "  [あ]      1 行      9 / 65535 バイト   0%\n";
    };
    const std::string eight = row_lines(68, std::vector<std::int64_t>(8, 1000), 1);
    const std::string draft = ":あ;/x/\n" + eight + ":い;/y/\n:ん;/z\n";
    const std::string sound = ":あ;/x/\n" + eight + ":い;/y/\n:ん;/z/\n";
    ToolResult faulty = run_tool(make_run_of(draft, {"--statistics"}, OLD_DICTIONARY, OLD_INDEX));
    EXPECT_BYTES(error_at(11, 6, said(reason::CLOSING_SLASH)) + table("8") + faults_summary(1, 0), faulty.errors);
    EXPECT_EQ(faulty.status, 1);
    ToolResult clean = run_tool(make_run_of(sound, {"--check", "--statistics"}));
    EXPECT_BYTES(table("9") + clean_summary(11, 0), clean.errors);
    EXPECT_EQ(clean.status, 0);
    ToolResult none = run_tool(make_run_of("", {"--check", "--statistics"}));
    EXPECT_BYTES(diagnostic(1, 1, "warning", "下書きにエントリーがありません。") +
                     "venoskal-make: 行ごとの大きさ（kolvane.dic のバイト数と上限）\n  行はありません。\n" +
                     clean_summary(0, 1),
                 none.errors);
}

TEST(MakeReport, DuplicateLinesAreWarnings)
{
    expect_clean("the same line with another line end", ":あ;/x/\n:い;/y/\n:あ;/x/\r\n",
                 diagnostic(3, 1, "warning", "1 行目と同じ行です。"), 3, 1);
    // 〜 and ～ are one code in CP932: the dictionary holds the same line.
    expect_clean("lines that convert alike", ":あ;/〜/\n:あ;/～/\n:あ;/〜/\n",
                 diagnostic(2, 1, "warning", "1 行目と同じ行です。") + diagnostic(3, 1, "warning", "1 行目と同じ行です。"), 3,
                 2);
    // A lone CR is a byte of its line: the lines are counted by their LFs.
    expect_clean("after a line that holds a lone CR", ":あ;/a\rb/\n:あ;/x/\n:あ;/x/\n",
                 diagnostic(3, 1, "warning", "2 行目と同じ行です。"), 3, 1);
    expect_faults({
        // A line with faults is told of as such, and not again as a duplicate.
        {"faulty lines", ":あ;/x\n:あ;/x\n",
         error_at(1, 6, said(reason::CLOSING_SLASH)) + error_at(2, 6, said(reason::CLOSING_SLASH)), 2, 0},
        // The first line is named by its number in the draft, faulty lines
        // counted too.
        {"after a faulty line of another row", ":い;/y/\n:あ;/x\n:あ;/x/\n:あ;/x/\n",
         error_at(2, 6, said(reason::CLOSING_SLASH)) + diagnostic(4, 1, "warning", "3 行目と同じ行です。"), 1, 1},
        {"after a faulty line of the same row", ":あ;/x/\n:あ;/x\n:あ;/y/\n:あ;/y/\n",
         error_at(2, 6, said(reason::CLOSING_SLASH)) + diagnostic(4, 1, "warning", "3 行目と同じ行です。"), 1, 1},
    });
}

TEST(MakeReport, TheEndsOfADraft)
{
    expect_clean("an empty draft", "", diagnostic(1, 1, "warning", "下書きにエントリーがありません。"), 0, 1);
    expect_clean("a byte-order mark alone", "\xef\xbb\xbf", diagnostic(1, 1, "warning", "下書きにエントリーがありません。"), 0,
                 1);
    expect_clean("the last line without a line end", ":い;/y/\n:あ;/x/", "", 2, 0);
    expect_clean("as Notepad saves: a byte-order mark and CR LF", "\xef\xbb\xbf:い;/y/\r\n:あ;/x/\r\n", "", 2, 0);
    expect_faults({
        {"a fault in the last line without a line end", ":い;/y/\n:あ;/x", error_at(2, 6, said(reason::CLOSING_SLASH)),
         1, 0},
        // A CR not followed by LF is a character of the line.
        {"a CR at the end of the file", ":あ;/x/\r", error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+000D「␍」]"), 1,
         0},
        // Counted from after the mark, as editors count.
        {"a fault in the first line after a byte-order mark", "\xef\xbb\xbf:あ;/x/ \r\n",
         error_at(1, 8, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]"), 1, 0},
    });
}

TEST(PosixMakeReport, OnATerminalEachFaultShowsItsLineAndAMarker)
{
    struct Case {
        const char* name;
        std::string draft;
        std::string report;
        std::int64_t errors;
    };
    // The marker stands under the character that the column names, placed
    // by the columns that the terminal gives what is shown: wide characters
    // 2, each control its one picture.
    const Case cases[] = {
        {"a trailing space", ":かわ;/川/ \n",
         error_at(1, 11, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") + "     1 | :かわ;/川/ \n" +
             "       | " + std::string(10, ' ') + "^\n",
         1},
        {"controls shown, never obeyed", ":あ;/x\x1b[31m\r/\t\n:い;/y/\n",
         error_at(1, 16, said(reason::TAB) + " [U+0009 タブ]") + "     1 | :あ;/x␛[31m␍/␉\n" + "       | " +
             std::string(13, ' ') + "^\n" + error_at(1, 16, said(reason::CLOSING_SLASH) + " [U+0009 タブ]") +
             "     1 | :あ;/x␛[31m␍/␉\n" + "       | " + std::string(13, ' ') + "^\n",
         2},
        {"several lines, each shown with its faults", ":あ;/x//y/\n:い;/y/\n:う;y/\n",
         error_at(1, 7, said(reason::EMPTY_ITEM)) + "     1 | :あ;/x//y/\n" + "       | " + std::string(6, ' ') +
             "^\n" + error_at(3, 6, said(reason::HEADER_END)) + "     3 | :う;y/\n" + "       | " +
             std::string(5, ' ') + "^\n",
         2},
        // Bytes that are not UTF-8 shown as the editor shows them, one
        // U+FFFD, and a later marker placed after that one column.
        {"a character cut short", ":あ;/\xe3\x81/ \n",
         error_at(1, 6, "UTF-8 ではないバイト 0xE3 0x81 があります。") + "     1 | :あ;/\xef\xbf\xbd/ \n" + "       | " +
             std::string(5, ' ') + "^\n" + error_at(1, 15, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") +
             "     1 | :あ;/\xef\xbf\xbd/ \n" + "       | " + std::string(7, ' ') + "^\n",
         2},
        // Characters that would move the text around them, or end the line,
        // named; a zero byte as its picture. Each takes the columns of what
        // is shown.
        {"characters that move text, and a zero byte",
         std::string(":あ;/\u202Ex\u2028\0/ \n", 16),
         error_at(1, 6, "CP932 にない文字 U+202E「<U+202E>」があります。") + "     1 | :あ;/<U+202E>x<U+2028>␀/ \n" +
             "       | " + std::string(5, ' ') + "^\n" +
             error_at(1, 7, "CP932 にない文字 U+2028「<U+2028>」があります。") + "     1 | :あ;/<U+202E>x<U+2028>␀/ \n" +
             "       | " + std::string(14, ' ') + "^\n" + error_at(1, 8, "ゼロのバイト（U+0000）があります。") +
             "     1 | :あ;/<U+202E>x<U+2028>␀/ \n" + "       | " + std::string(22, ' ') + "^\n" +
             error_at(1, 11, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") +
             "     1 | :あ;/<U+202E>x<U+2028>␀/ \n" + "       | " + std::string(24, ' ') + "^\n",
         4},
        // Up to 100 columns the whole line is shown; a line one wider is cut
        // before the column's half of the room.
        {"a line 100 columns wide", ":あ;/" + std::string(93, 'x') + "/ \n",
         error_at(1, 100, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") + "     1 | :あ;/" +
             std::string(93, 'x') + "/ \n" + "       | " + std::string(99, ' ') + "^\n",
         1},
        {"a line 101 columns wide", ":あ;/" + std::string(94, 'x') + "/ \n",
         error_at(1, 101, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") + "     1 | ..." +
             std::string(46, 'x') + "/ \n" + "       | " + std::string(3 + 47, ' ') + "^\n",
         1},
        // A CR at the end of the file is a byte of the line, and of a key.
        {"a key of one character and a CR", ":x\r",
         error_at(1, 2, with_pictures(said(reason::unknown_key("x\r")))) + "     1 | :x␍\n" + "       |  ^\n" +
             error_at(1, 3, said(reason::CLOSING_SLASH) + " [U+000D「␍」]") + "     1 | :x␍\n" + "       |   ^\n" +
             error_at(1, 5, said(reason::HEADER_END)) + "     1 | :x␍\n" + "       |    ^\n",
         3},
        // Of a line longer than is held, the part held is shown, and "..."
        // after it even where that part reaches its end.
        {"a line over 64 KiB",
         ":あ;/" + std::string(65524, 'x') + "\xff" + std::string(10000, 'x') + "/\n",
         error_at(1, 1022, said(reason::OVERFLOW)) + "     1 | ..." + std::string(94, 'x') + "...\n" + "       | " +
             std::string(3 + 47, ' ') + "^\n" + error_at(1, 65530, "UTF-8 ではないバイト 0xFF があります。") +
             "     1 | ..." + std::string(47, 'x') + "\uFFFD" + std::string(5, 'x') + "...\n" + "       | " +
             std::string(3 + 47, ' ') + "^\n",
         2},
        {"a line too wide: the part around the column",
         ":あ;/" + std::string(200, 'x') + "//" + std::string(200, 'y') + "/\n",
         error_at(1, 206, said(reason::EMPTY_ITEM)) + "     1 | ..." + std::string(47, 'x') + "//" +
             std::string(45, 'y') + "...\n" + "       | " + std::string(3 + 47, ' ') + "^\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(c.draft);
        run.errors = Stderr::Terminal;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.report + faults_summary(c.errors, 0), result.errors);
        EXPECT_EQ(result.status, 1);
    }
}

TEST(MakeReport, ALineLongerThanWhatIsHeld)
{
    // A line of up to 65536 bytes is held and checked whole, its size told.
    // Beyond that nothing of it is looked at: neither its shape nor its size
    // is told, only that it is too long; the next line is checked as any
    // other. So whether the line lies in one read block of the draft or
    // reaches into the next: after a first line of 100000 bytes, the second
    // reaches past 131072.
    auto line_of = [](std::size_t bytes) { return ":あ;/" + std::string(bytes - 7, 'x') + "/\n"; };
    auto too_long = [](int line) { return error_at(line, 1022, said(reason::OVERFLOW)); };
    // A line held is counted in its row, here too large with it.
    auto held_too_long = [](int line) {
        return row_too_large(line, "あ", 2, 65535, line, 1, 65537) +
               error_at(line, 1022, said(reason::OVERFLOW) + " [CR LF を含めて 65537 バイト、上限 1023 バイト]");
    };
    const std::string then = ":い;/y\n";
    auto then_report = [](int line) { return error_at(line, 6, said(reason::CLOSING_SLASH)); };
    expect_faults({
        {"65536 bytes", line_of(65536) + then, held_too_long(1) + then_report(2), 3, 0},
        // The CR of a CR LF is the line end's, not a byte of the line.
        {"65536 bytes and CR LF", line_of(65536).substr(0, 65536) + "\r\n" + then, held_too_long(1) + then_report(2), 3,
         0},
        {"65537 bytes", line_of(65537) + then, too_long(1) + then_report(2), 2, 0},
        {"65536 bytes across two read blocks", line_of(100000) + line_of(65536) + then,
         too_long(1) + held_too_long(2) + then_report(3), 4, 0},
        {"65537 bytes across two read blocks", line_of(100000) + line_of(65537) + then,
         too_long(1) + too_long(2) + then_report(3), 3, 0},
        {"a tab beyond 65536 bytes", ":あ;/" + std::string(70000, 'x') + "\t/\n" + then, too_long(1) + then_report(2), 2,
         0},
    });
}

TEST(PosixMakeReport, ADraftThroughAPipeIsReadOnce)
{
    // Read whole once, as a file is: its faults, its rows too large among
    // them, in the draft's order.
    std::string rows = row_lines(0, std::vector<std::int64_t>(8, 1000), 1) + row_lines(0, {192}, 20);
    struct Case {
        const char* name;
        std::string draft;
        std::string errors;
        int status;
        // What it writes, read once: none for faults.
        std::optional<std::string> dictionary;
    };
    const Case cases[] = {
        {"faults", rows + ":あ;/x\n",
         row_too_large(9, "ん", 1, 8191, 9, 1, 192) + error_at(10, 6, said(reason::CLOSING_SLASH)) + faults_summary(2, 0),
         1,
         std::nullopt},
        {"sound", ":い;/y/\n:あ;/x/\n", written_summary(2, 0), 0, made_dictionary({":い;/y/", ":あ;/x/"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(std::nullopt);
        std::thread writer;
        run.prepare = [&](const std::filesystem::path& dir) { writer = write_through_fifo(dir / "kolvane.txt", c.draft); };
        ToolResult result = run_tool(run);
        if (writer.joinable())
            writer.join();
        EXPECT_BYTES(c.errors, result.errors);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.dictionary, c.dictionary);
        if (c.dictionary)
            EXPECT_BYTES(venoskal_on(*c.dictionary).index.value_or("(none)"), result.index.value_or("(none)"));
        else
            EXPECT_FALSE(result.index.has_value());
    }
}
