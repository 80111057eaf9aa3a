// The language server's cache of line checks: a draft checked through it,
// edit after edit, tells exactly what a check afresh tells (every fault and
// the tally), and checks afresh only the lines whose text is new.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "draft/draft_check.h"
#include "draft/fault_text.h"
#include "server/line_cache.h"

namespace {

// What a check tells, as text: each fault with every field and its message,
// and the tally. (A check through the cache holds no lines for a
// dictionary: the server writes none.)
std::string told;

void tell(void*, const DraftLine& line, const Fault* faults, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Fault& f = faults[i];
        told += std::to_string(line.number) + ":" + std::to_string(f.kind) + "," + std::to_string(f.check) + "," +
                std::to_string(f.at) + "-" + std::to_string(f.end) + "," + std::to_string(f.value) + "," +
                std::to_string(f.limit) + "," + std::to_string(f.count) + "," + std::to_string(f.line) + "," +
                std::to_string(f.row) + " ";
        if (line.text != nullptr)
            append_fault_message(told, line, f);
        told += "\n";
    }
}

std::string checked(const std::string& text, LineCache* cache)
{
    told.clear();
    FaultSink sink{tell, nullptr};
    DraftTally tally{};
    LineChecks checks{};
    LineIndex index;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (cache != nullptr) {
        index_lines(text, &index);
        start_cached_check(*cache, bytes, text.size());
        checks = cached_line_checks(*cache, &index);
    }
    EXPECT_EQ(check_draft(bytes, text.size(), &sink, &tally, cache != nullptr ? &checks : nullptr), DRAFT_CHECKED);
    if (cache != nullptr)
        end_cached_check(*cache);
    told += "lines " + std::to_string(tally.lines) + " errors " + std::to_string(tally.errors) + " warnings " +
            std::to_string(tally.warnings) + "\n";
    for (const RowFill& fill : tally.rows)
        told += std::to_string(fill.lines) + "/" + std::to_string(fill.bytes) + "/" + std::to_string(fill.limit) + "/" +
                std::to_string(fill.first_line) + "/" + std::to_string(fill.last_line) + " ";
    return told;
}

// Lines to draw from: sound ones of a few rows (some alike, for duplicates),
// and ones with faults of their own, of the conversion and of the checks.
const std::vector<std::string> LINES = {
    ":あ;/亜/",        ":あ;/阿/",          ":か;/カ/",     ":か;/下/",      ":ん;/ン/",
    ":ん;/ン/ンン/",   ":さ;/サ/",          ":あ;/亜",      "\t:い;/イ/",    ":う;/é/",
    "x:え;/エ/",       ":お;/オ//",         ":ぁ;/ァ/",     ":か;/カ/\r",    ":か;/カ\rカ/",
    ":あ;/" + std::string(300, 'x') + "/",  ":の;/ノ/",     ":は;/ハ\t/",    "",
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace

// Random edits, several in a round at times, each round checked through the
// cache and afresh: the two tell the same, whatever the cache kept.
TEST(LspLineCache, TellsWhatACheckAfreshTells)
{
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(LINES[pick(LINES.size())]);
    LineCache cache;
    for (int round = 0; round < 300; ++round) {
        std::size_t edits = 1 + pick(3);
        for (std::size_t e = 0; e < edits; ++e) {
            std::size_t at = pick(lines.size() + 1);
            switch (pick(4)) {
            case 0:
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), LINES[pick(LINES.size())]);
                break;
            case 1:
                if (at < lines.size() && lines.size() > 1)
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 2:
                if (at < lines.size())
                    lines[at] = LINES[pick(LINES.size())];
                break;
            default:
                // A character put into a line, or a line split in two.
                if (at < lines.size())
                    lines[at].insert(pick(lines[at].size() + 1), pick(4) == 0 ? "\n" : "x");
                break;
            }
        }
        std::string text = joined(lines);
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + text);
        std::string afresh = checked(text, nullptr);
        ASSERT_EQ(checked(text, &cache), afresh);
        // Rebuilt from the text, as the server sees it.
        lines.clear();
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    // What no line took is let go.
    EXPECT_LE(cache.kept.size(), 2 * lines.size() + 1024);
}

// After an edit only the lines whose text is new are checked afresh: one
// line changed, put in or taken out, here or in several places at once.
TEST(LspLineCache, OnlyNewLinesAreCheckedAfresh)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(":か;/" + std::to_string(i) + "/" + (i % 97 == 0 ? "\t/" : ""));
    LineCache cache;
    checked(joined(lines), &cache);
    EXPECT_EQ(cache.checked_afresh, 5000);
    struct Case {
        const char* name;
        void (*edit)(std::vector<std::string>& lines);
        std::int64_t afresh;
    };
    const Case cases[] = {
        {"the same text", [](std::vector<std::string>&) {}, 0},
        {"a line changed", [](std::vector<std::string>& l) { l[2500] += "x"; }, 1},
        {"a line put in", [](std::vector<std::string>& l) { l.insert(l.begin() + 100, ":あ;/new/"); }, 1},
        {"a line taken out", [](std::vector<std::string>& l) { l.erase(l.begin() + 4000); }, 0},
        {"the first line changed", [](std::vector<std::string>& l) { l[0] = ":か;/first/"; }, 1},
        {"a line put in at the end", [](std::vector<std::string>& l) { l.push_back(":ん;/last/"); }, 1},
        {"a line in and another out, far apart",
         [](std::vector<std::string>& l) {
             l.insert(l.begin() + 1000, ":あ;/in/");
             l.erase(l.begin() + 3000);
         },
         1},
        {"two lines in, one out, and one changed",
         [](std::vector<std::string>& l) {
             l.insert(l.begin() + 10, {":あ;/one/", ":あ;/two/"});
             l.erase(l.begin() + 2000);
             l[4500] = ":か;/changed/";
         },
         3},
        // A line that became the same as another takes that one's check.
        {"a line made like another", [](std::vector<std::string>& l) { l[1234] = l[4321]; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(lines);
        std::string text = joined(lines);
        std::string afresh = checked(text, nullptr);
        EXPECT_EQ(checked(text, &cache), afresh);
        EXPECT_EQ(cache.checked_afresh, c.afresh);
        EXPECT_EQ(cache.reused + cache.checked_afresh, static_cast<std::int64_t>(lines.size()));
    }
}

// A line cut where the checks stop looking, beside one just as long that is
// not: the same bytes looked at, not the same check.
TEST(LspLineCache, ALineCutIsNotTheLineWhole)
{
    const std::string head = ":か;/カ/\n";
    const std::string held = ":あ;/" + std::string(DRAFT_LINE_HELD - 7, 'x') + "/";
    ASSERT_EQ(held.size(), DRAFT_LINE_HELD);
    LineCache cache;
    for (const std::string& text : {head + held + "\n", head + held + "x\n", head + held + "\n", head + held})
        EXPECT_EQ(checked(text, &cache), checked(text, nullptr));
}

// Once the sound lines pass the most a dictionary holds, no more are held or
// searched for duplicates: a line repeated after that is not told of,
// through the cache as afresh; one repeated before it is, also when it
// brings the lines to exactly the most.
TEST(LspLineCache, NoDuplicatesPastTheLargestDictionary)
{
    struct Case {
        int long_lines;
        // The item of one more line, which takes 8 bytes more; -1: none.
        int extra_item;
        bool told;
    };
    // ":あ;/a/" takes 9 bytes with CR LF, each long line 1000: 630 of them
    // and the first line fit in 630,714 bytes, 640 do not. With 630, a line
    // of 696 bytes and the repeat, the lines take exactly 630,714 bytes.
    for (const Case& c : {Case{600, -1, true}, Case{640, -1, false}, Case{630, 688, true}, Case{630, 689, false}}) {
        SCOPED_TRACE(std::to_string(c.long_lines) + " " + std::to_string(c.extra_item));
        std::vector<std::string> lines = {":あ;/a/"};
        for (int i = 0; i < c.long_lines; ++i) {
            std::string item = std::to_string(i);
            item.resize(992, 'x');
            lines.push_back(":か;/" + item + "/");
        }
        if (c.extra_item >= 0)
            lines.push_back(":か;/" + std::string(static_cast<std::size_t>(c.extra_item), 'y') + "/");
        lines.push_back(":あ;/a/");
        std::string text = joined(lines);
        LineCache cache;
        std::string afresh = checked(text, nullptr);
        std::string duplicate = "\n" + std::to_string(lines.size()) + ":" + std::to_string(FAULT_DUPLICATE) + ",";
        EXPECT_EQ(afresh.find(duplicate) != std::string::npos, c.told);
        EXPECT_EQ(checked(text, &cache), afresh);
    }
}

// Lines of different text that convert alike (U+301C and U+FF5E are both
// 0x8160 in CP932) repeat each other, through the cache as afresh, also
// after the cache has let go of the checks that no line took.
TEST(LspLineCache, LinesThatConvertAlikeRepeatEachOther)
{
    const std::string wave = ":か;/\xE3\x80\x9C/";
    const std::string tilde = ":か;/\xEF\xBD\x9E/";
    std::vector<std::string> many;
    for (int i = 0; i < 1500; ++i)
        many.push_back(":さ;/" + std::to_string(i) + "/");
    many.push_back(wave);
    const std::vector<std::string> texts[] = {many, {":あ;/a/", wave}, {":あ;/a/", wave, tilde}, {tilde, wave}};
    LineCache cache;
    for (const std::vector<std::string>& lines : texts) {
        std::string text = joined(lines);
        SCOPED_TRACE(text.substr(0, 100));
        std::string afresh = checked(text, nullptr);
        EXPECT_EQ(afresh.find(":" + std::to_string(FAULT_DUPLICATE) + ",") != std::string::npos,
                  text.find(tilde) != std::string::npos);
        EXPECT_EQ(checked(text, &cache), afresh);
    }
}
