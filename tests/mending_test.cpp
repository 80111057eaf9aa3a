// The mendings of a draft's faults: for each fault planted in a draft, the
// text once its mending is applied, or none where the mending is not
// obvious; and, checked by venoskal-make's own checks on the mended draft,
// that the mending takes its fault away and adds none.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "draft/draft_check.h"
#include "draft/fault_text.h"
#include "draft/mending.h"

namespace {

// A fault as check_draft tells it, with the line it was told at.
struct Told {
    DraftLine line;
    Fault fault;
};

void take_told(void* context, const DraftLine& line, const Fault* faults, std::size_t count)
{
    auto* told = static_cast<std::vector<Told>*>(context);
    for (std::size_t i = 0; i < count; ++i)
        told->push_back({line, faults[i]});
}

// Every fault of text, as venoskal-make checks it (the lines point into
// text, which must outlive them).
std::vector<Told> faults_of(const std::string& text)
{
    std::vector<Told> told;
    FaultSink sink{take_told, &told};
    DraftTally tally{};
    EXPECT_EQ(check_draft(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &sink, &tally),
              DRAFT_CHECKED);
    return told;
}

// How many faults of each code the text has.
std::map<std::string, int> codes_of(const std::vector<Told>& told)
{
    std::map<std::string, int> count;
    for (const Told& one : told)
        ++count[fault_code(one.fault)];
    return count;
}

std::string shown(const std::map<std::string, int>& codes)
{
    std::string text;
    for (const auto& [code, count] : codes)
        text += code + " x" + std::to_string(count) + " ";
    return text;
}

// text with mending, of its line line, applied: the line's bytes replaced,
// or the line and its line end removed.
std::string applied(const std::string& text, const DraftLine& line, const Mending& mending)
{
    std::string result = text;
    if (mending.whole_line) {
        std::size_t lf = text.find('\n', line.start);
        std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
        return result.erase(line.start, next - line.start);
    }
    return result.replace(line.start + mending.start, mending.end - mending.start, mending.text);
}

struct Case {
    const char* name;
    std::string text;
    // The line whose fault is mended (1 for the first) and the fault's code.
    std::int64_t line;
    const char* code;
    // The whole text once mended; none: the fault has no obvious mending.
    std::optional<std::string> mended;
};

// Plants the case's fault, mends it, and checks the mended text: its fault
// gone from its line, no other code told more often than before.
void expect_mending(const Case& c)
{
    SCOPED_TRACE(c.name);
    std::vector<Told> before = faults_of(c.text);
    const Told* planted = nullptr;
    for (const Told& one : before)
        if (one.line.number == c.line && std::string(fault_code(one.fault)) == c.code)
            planted = &one;
    ASSERT_NE(planted, nullptr) << "no " << c.code << " at line " << c.line << " among " << shown(codes_of(before));
    Mending mending{};
    bool mended = mending_of(planted->line, planted->fault, &mending);
    if (!c.mended) {
        EXPECT_FALSE(mended) << "mended as \"" << applied(c.text, planted->line, mending) << "\"";
        return;
    }
    ASSERT_TRUE(mended);
    std::string text = applied(c.text, planted->line, mending);
    EXPECT_EQ(text, *c.mended);

    std::vector<Told> after = faults_of(text);
    std::map<std::string, int> codes_before = codes_of(before);
    std::map<std::string, int> codes_after = codes_of(after);
    EXPECT_LT(codes_after[c.code], codes_before[c.code]) << shown(codes_after);
    for (const auto& [code, count] : codes_after)
        EXPECT_LE(count, codes_before[code]) << "a fault added: " << code << "; before: " << shown(codes_before)
                                             << "; after: " << shown(codes_after);
    if (mending.whole_line)
        return;
    for (const Told& one : after) {
        EXPECT_FALSE(one.line.number == c.line && std::string(fault_code(one.fault)) == c.code) << "still at its line";
    }
}

const std::string TOO_LONG = ":あ;/" + std::string(1100, 'x') + "/ ";

const Case CASES[] = {
    // Blanks after the last "/".
    {"a space", ":ほし;/星/干し/ \n", 1, "closing-slash", ":ほし;/星/干し/\n"},
    {"full-width spaces, a tab and a space", ":ほし;/星/　\t　 \n", 1, "closing-slash", ":ほし;/星/\n"},
    {"after wide characters and one beyond the BMP, CR LF", ":えもじ;/😀/漢字/  \r\n", 1, "closing-slash",
     ":えもじ;/😀/漢字/\r\n"},
    {"the second line, CR LF", ":あ;/x/\r\n:い;/y/ \r\n", 2, "closing-slash", ":あ;/x/\r\n:い;/y/\r\n"},
    {"the last line, no line end", ":あ;/x/\n:い;/y/\t", 2, "closing-slash", ":あ;/x/\n:い;/y/"},
    {"an entry without items", ":あ;/ \n", 1, "closing-slash", ":あ;/\n"},
    {"something after the blanks", ":あ;/x/ y\n", 1, "closing-slash", std::nullopt},
    {"blanks and no slash", ":あ;x \n", 1, "closing-slash", std::nullopt},
    {"a CR that ends the text", ":あ;/x/\r", 1, "closing-slash", std::nullopt},
    {"a line too long", TOO_LONG, 1, "closing-slash", TOO_LONG.substr(0, TOO_LONG.size() - 1)},

    // "：" that begins the line.
    {"the start mark", "：あ;/x/\n", 1, "start-mark", ":あ;/x/\n"},
    {"the start mark, beyond the BMP after it, CR LF", "：か;/😀/\r\n", 1, "start-mark", ":か;/😀/\r\n"},
    {"the start mark of row ん", "：ん;/x/\n", 1, "start-mark", ":ん;/x/\n"},
    {"the start mark before a katakana", "：ア;/x/\n", 1, "start-mark", std::nullopt},
    {"the start mark before を", "：を;/x/\n", 1, "start-mark", std::nullopt},
    {"the start mark alone", "：\n", 1, "start-mark", std::nullopt},
    {"another character first", "x:あ;/x/\n", 1, "start-mark", std::nullopt},
    {"a blank line", "\n:あ;/x/\n", 1, "start-mark", std::nullopt},

    // "；" just before the first "/".
    {"the header end", ":あ；/x/\n", 1, "header-end", ":あ;/x/\n"},
    {"the header end after wide characters and one beyond the BMP", ":あ漢😀；/x/\r\n", 1, "header-end",
     ":あ漢😀;/x/\r\n"},
    {"the header end, with a ; among the items", ":あ；/x;y/\n", 1, "header-end", std::nullopt},
    {"a ； not just before the first /", ":あ；x/\n", 1, "header-end", std::nullopt},
    {"a ； and no /", ":あ；\n", 1, "header-end", std::nullopt},
    {"no ; at all", ":あ/x/\n", 1, "header-end", std::nullopt},

    // "／" where the first "/" belongs.
    {"the first slash", ":あ;／x/\n", 1, "header-end", ":あ;/x/\n"},
    {"the only slash", ":あ;／\n", 1, "header-end", ":あ;/\n"},
    {"the first slash before one beyond the BMP", ":あ;／😀/\r\n", 1, "header-end", ":あ;/😀/\r\n"},
    {"the first slash before a /", ":あ;／/x/\n", 1, "header-end", std::nullopt},
    {"a / before the ; ／", ":あ/x;／y/\n", 1, "header-end", std::nullopt},
    {"a ； ／ header end", ":あ；／x/\n", 1, "header-end", std::nullopt},

    // "／" where the closing "/" belongs.
    {"the closing slash", ":あ;/x／\n", 1, "closing-slash", ":あ;/x/\n"},
    {"the closing slash after one beyond the BMP, CR LF", ":えもじ;/😀／\r\n", 1, "closing-slash",
     ":えもじ;/😀/\r\n"},
    {"the only slash, at the end", ":あ;／\n", 1, "closing-slash", ":あ;/\n"},
    {"the closing slash after a /", ":あ;/x/／\n", 1, "closing-slash", std::nullopt},
    {"a ／ and a blank after it", ":あ;/x／ \n", 1, "closing-slash", std::nullopt},

    // "//".
    {"an empty item in the middle", ":かわ;/川/皮//革/\n", 1, "empty-item", ":かわ;/川/皮/革/\n"},
    {"an empty item at the start", ":あ;//x/\n", 1, "empty-item", ":あ;/x/\n"},
    {"an empty item at the end", ":あ;/x//\r\n", 1, "empty-item", ":あ;/x/\r\n"},
    {"three slashes", ":あ;/x///y/\n", 1, "empty-item", ":あ;/x/y/\n"},
    {"two empty items after wide characters and one beyond the BMP", ":あ;/😀//漢字//y/\n", 1, "empty-item",
     ":あ;/😀/漢字/y/\n"},

    // Tabs.
    {"a tab between characters", ":あ;/x\ty/\n", 1, "tab", ":あ;/x y/\n"},
    {"a tab after wide characters, before one beyond the BMP", ":あ;/漢字\t😀/\r\n", 1, "tab",
     ":あ;/漢字 😀/\r\n"},
    {"a tab at an item's start", ":あ;/\tx/\n", 1, "tab", ":あ;/x/\n"},
    {"a tab at an item's end", ":あ;/x\t/\n", 1, "tab", ":あ;/x/\n"},
    {"a tab at the line's end", ":あ;/x/\t\n", 1, "tab", ":あ;/x/\n"},
    {"a tab before the blanks at the end", ":あ;/x/\t \n", 1, "tab", ":あ;/x/ \n"},
    {"tabs of every kind", ":あ;/a\t\tb/\tc/d\t\n", 1, "tab", ":あ;/a b/c/d\n"},
    {"a tab in the header", ":あ\t;/x/\n", 1, "tab", std::nullopt},
    {"a tab for the header end", ":かんじ\t漢字/\n", 1, "tab", std::nullopt},
    {"a tab before the line", "\t:あ;/x/\n", 1, "tab", std::nullopt},
    {"an item of tabs", ":あ;/x/\t\t/y/\n", 1, "tab", std::nullopt},

    // The row key.
    {"a katakana key", ":アイ;/愛/\n", 1, "row-key", ":あイ;/愛/\n"},
    {"a voiced katakana key, CR LF", ":ガッコウ;/学校/\r\n", 1, "row-key", ":がッコウ;/学校/\r\n"},
    {"the katakana of row ん, beyond the BMP after it", ":ン😀;/x/\n", 1, "row-key", ":ん😀;/x/\n"},
    {"ヲ", ":ヲ;/x/\n", 1, "row-key", std::nullopt},
    {"ヰ", ":ヰ;/x/\n", 1, "row-key", std::nullopt},
    {"ヱ", ":ヱ;/x/\n", 1, "row-key", std::nullopt},
    {"ヴ", ":ヴ;/x/\n", 1, "row-key", std::nullopt},
    {"ヶ", ":ヶ;/x/\n", 1, "row-key", std::nullopt},
    {"a small katakana", ":ァ;/x/\n", 1, "row-key", std::nullopt},
    {"a half-width katakana", ":ｱ;/x/\n", 1, "row-key", std::nullopt},
    {"a kanji", ":漢;/x/\n", 1, "row-key", std::nullopt},
    {"a small hiragana", ":ぁ;/x/\n", 1, "row-key", std::nullopt},

    // Two that can be mended in one line: each on its own.
    {"two in a line: the empty item", ":あ;/x//y/ \n", 1, "empty-item", ":あ;/x/y/ \n"},
    {"two in a line: the blank", ":あ;/x//y/ \n", 1, "closing-slash", ":あ;/x//y/\n"},
    {"two at one place: the tab", ":あ;/x/\t\n", 1, "tab", ":あ;/x/\n"},
    {"two at one place: the blank", ":あ;/x/\t\n", 1, "closing-slash", ":あ;/x/\n"},
    {"two full-width: the first slash", ":あ;／x／\n", 1, "header-end", ":あ;/x／\n"},
    {"two full-width: the closing slash", ":あ;／x／\n", 1, "closing-slash", ":あ;／x/\n"},

    // A repeated line.
    {"a duplicate", ":あ;/x/\n:い;/y/\n:あ;/x/\n:う;/z/\n", 3, "duplicate", ":あ;/x/\n:い;/y/\n:う;/z/\n"},
    {"a duplicate that ends the text", ":あ;/x/\r\n:あ;/x/", 2, "duplicate", ":あ;/x/\r\n"},
    {"one of three copies", ":あ;/x/\n:あ;/x/\n:い;/y/\n:あ;/x/\n", 2, "duplicate", ":あ;/x/\n:い;/y/\n:あ;/x/\n"},

    // Faults that have none.
    {"a second colon", ":あ;/x:y/\n", 1, "second-colon", std::nullopt},
    {"a second semicolon", ":あ;;/x/\n", 1, "second-semicolon", std::nullopt},
    {"bytes that are not UTF-8", ":あ;/\xff/\n", 1, "not-utf8", std::nullopt},
    {"a character that CP932 lacks", ":あ;/😀/\n", 1, "not-in-cp932", std::nullopt},
    {"a zero byte", std::string(":あ;/x\0/\n", sizeof ":あ;/x\0/\n" - 1), 1, "zero-byte", std::nullopt},
    {"a line too long", TOO_LONG, 1, "line-too-long", std::nullopt},
};

}  // namespace

TEST(Mending, EachFaultMendedOrNot)
{
    for (const Case& c : CASES)
        expect_mending(c);
}

// A row grown too large has no mending: which line to take out is the
// writer's choice.
TEST(Mending, RowTooLargeHasNone)
{
    std::string text;
    // (Row い is held to 8191 bytes, as a row of あ follows.)
    for (int i = 0; i < 1000; ++i)
        text += ":い;/" + std::to_string(1000000 + i) + "/\n";
    text += ":あ;/x/\n";
    Case c{"a row too large", text, 0, "row-too-large", std::nullopt};
    for (const Told& one : faults_of(text))
        if (std::string(fault_code(one.fault)) == "row-too-large")
            c.line = one.line.number;
    expect_mending(c);
}

// Every mending of a line's own faults, one after another: what is left is
// only what none mends.
TEST(Mending, MendedLine)
{
    struct LineCase {
        std::string line;
        std::string mended;
        // The codes still told of the mended line.
        std::vector<std::string> left;
    };
    const LineCase cases[] = {
        {":あ;/x/", ":あ;/x/", {}},
        {":あ;/x//y/ ", ":あ;/x/y/", {}},
        {"：あ；/x//y\t/　", ":あ;/x/y/", {}},
        {":ア;/x/\t", ":あ;/x/", {}},
        {":あ;／😀／", ":あ;/😀/", {"not-in-cp932"}},
        {":あ;/x:y// ", ":あ;/x:y/", {"second-colon"}},
        {":あ\t;/x// ", ":あ\t;/x/", {"tab"}},
        {"：ア;/x/", "：ア;/x/", {"start-mark"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        DraftLines lines = lines_of(reinterpret_cast<const unsigned char*>(c.line.data()), c.line.size());
        DraftLine line{};
        ASSERT_TRUE(next_draft_line(&lines, &line));
        std::string mended = mended_line(line);
        EXPECT_EQ(mended, c.mended);
        std::vector<std::string> left;
        for (const Told& one : faults_of(mended))
            left.push_back(fault_code(one.fault));
        EXPECT_EQ(left, c.left);
    }
}

// The edit from a line to its mended text: only what changes, in whole
// characters, even where a character that changes shares its first bytes
// or its last with the one it becomes.
TEST(Mending, ChangeTo)
{
    struct ChangeCase {
        std::string line;
        std::string text;
        std::size_t start;
        std::size_t end;
        std::string replaced_by;
    };
    const ChangeCase cases[] = {
        {":あ;/x/", ":あ;/x/", 8, 8, ""},
        {":あ;/x/ ", ":あ;/x/", 8, 9, ""},
        {":かわ;/川/皮//革/", ":かわ;/川/皮/革/", 17, 18, ""},
        // ア and あ share their first byte, U+3042 and U+1042 their last two.
        {":ア;/x/", ":あ;/x/", 1, 4, "あ"},
        {"xあy", "x\xE1\x81\x82y", 1, 4, "\xE1\x81\x82"},
        {"：あ；/x/\t", ":あ;/x/", 0, 13, ":あ;/x/"},
        {"", "x", 0, 0, "x"},
        {"x", "", 0, 1, ""},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.line + " to " + c.text);
        DraftLine line{reinterpret_cast<const unsigned char*>(c.line.data()), c.line.size(), false, 1, 0};
        Mending change = change_to(line, c.text);
        EXPECT_EQ(change.start, c.start);
        EXPECT_EQ(change.end, c.end);
        EXPECT_EQ(change.text, c.replaced_by);
        EXPECT_EQ(std::string(c.line).replace(change.start, change.end - change.start, change.text), c.text);
    }
}
