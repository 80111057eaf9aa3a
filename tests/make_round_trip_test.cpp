// venoskal-make and venoskal agree: what venoskal-make writes, venoskal
// accepts with the same index; a draft whose dictionary venoskal would
// refuse, venoskal-make refuses, naming the draft line that venoskal names.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "support/dictionary.h"
#include "support/files.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

TEST(MakeRoundTrip, TheExampleAsADraft)
{
    const std::string example = read_file(VENOSKAL_SOURCE_DIR "/examples/dictionary/kolvane.dic");
    const std::vector<std::string> lines = lines_of(utf8(example));
    ASSERT_EQ(lines.size(), 19u);
    ToolResult indexed = venoskal_on(example);
    ASSERT_EQ(indexed.status, 71);

    // In its own order: the same dictionary, byte for byte. Shuffled: the
    // lines of each row may change places, the index stays.
    std::vector<std::string> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(26));
    ASSERT_NE(shuffled, lines);
    for (const auto& order : {lines, shuffled}) {
        std::string draft;
        for (const std::string& line : order)
            draft += line + "\n";
        ToolResult made = run_tool(make_run_of(draft));
        EXPECT_BYTES(written_summary(19, 0), made.errors);
        EXPECT_EQ(made.status, 0);
        EXPECT_BYTES(made_dictionary(order), made.dictionary.value_or("(none)"));
        EXPECT_BYTES(indexed.index.value_or("(none)"), made.index.value_or("(none)"));
        EXPECT_EQ(venoskal_on(made.dictionary.value_or("")).status, 71);
    }
    ToolResult in_order = run_tool(make_run_of([&] {
        std::string draft;
        for (const std::string& line : lines)
            draft += line + "\n";
        return draft;
    }()));
    EXPECT_BYTES(example, in_order.dictionary.value_or("(none)"));
}

TEST(MakeRoundTrip, EightMistakesAreMendedInOneRunAndTheNextWrites)
{
    // 32 lines, as a new user might write them, with eight mistakes: each
    // pair is the line as written and as mended.
    const std::vector<std::pair<std::string, std::string>> draft_lines = {
        {":わたし;/私/渡し/", ""},
        {":わに;/鰐/🐊/", ":わに;/鰐/"},
        {":ゆき;/雪/行き/", ""},
        {":やま;/山/ ", ":やま;/山/"},
        {":まど;/窓/", ""},
        {":ほし/星/干し/", ":ほし;/星/干し/"},
        {":ばら;/薔薇/", ""},
        {":はな;/花/鼻/", ""},
        {":なつ;/夏/", ""},
        {":とり;/鳥//", ":とり;/鳥/"},
        {":つき;/月/", ""},
        {"：そら;/空/", ":そら;/空/"},
        {":さくら;/桜/", ""},
        {":こころ;/心/", ""},
        {":がっこう;/学校/", ""},
        {":かわ;/川/皮/革/", ""},
        {":うみ;/海/", ""},
        {":あめ;/雨/飴/", ""},
        {":あさ;/朝/麻/", ""},
        {":いぬ;/犬/", ""},
        {":ねこ;/猫/", ""},
        {":はな;/花/鼻/", "-"},
        {":かふぇ;/café/", ":かふぇ;/カフェ/"},
        {":くるま;/車/", ""},
        {":でんしゃ;/電車/", ""},
        {":ふね;/船/", ""},
        {":ひこうき;/飛行機/", ""},
        {":みず;/水/", ""},
        {":ひ;/火/日/\t", ":ひ;/火/日/"},
        {":き;/木/気/", ""},
        {":つち;/土/", ""},
        {":かぜ;/風/", ""},
    };
    ASSERT_EQ(draft_lines.size(), 32u);
    std::string first;
    std::string second;
    std::vector<std::string> mended;
    for (const auto& [written, mend] : draft_lines) {
        first += written + "\n";
        if (mend == "-")
            continue;
        second += (mend.empty() ? written : mend) + "\n";
        mended.push_back(mend.empty() ? written : mend);
    }

    ToolResult run1 = run_tool(make_run_of("\xef\xbb\xbf" + first));
    EXPECT_BYTES(error_at(2, 11, "CP932 にない文字 U+1F40A「🐊」があります。") +
                     error_at(4, 11, said(reason::CLOSING_SLASH) + " [U+0020 半角スペース]") +
                     error_at(6, 6, said(reason::HEADER_END)) + error_at(10, 10, said(reason::EMPTY_ITEM)) +
                     error_at(12, 1, said(reason::START_MARK) + " [U+FF1A「：」]") +
                     diagnostic(22, 1, "warning", "8 行目と同じ行です。") +
                     error_at(23, 13, "CP932 にない文字 U+00E9「é」があります。") +
                     error_at(29, 12, said(reason::TAB) + " [U+0009 タブ]") +
                     error_at(29, 12, said(reason::CLOSING_SLASH) + " [U+0009 タブ]") + faults_summary(8, 1),
                 run1.errors);
    EXPECT_EQ(run1.status, 1);

    ToolResult run2 = run_tool(make_run_of("\xef\xbb\xbf" + second));
    EXPECT_BYTES(written_summary(31, 0), run2.errors);
    EXPECT_EQ(run2.status, 0);
    EXPECT_BYTES(made_dictionary(mended), run2.dictionary.value_or("(none)"));
    ToolResult checked = venoskal_on(run2.dictionary.value_or(""));
    EXPECT_EQ(checked.status, 71);
    EXPECT_BYTES(checked.index.value_or("(none)"), run2.index.value_or("(none)"));
}

namespace {

// The kana of the rows, in UTF-8 (0 = ん ... 69 = あ), and some first
// characters that are not.
const char* const KEYS[] = {"ん", "わ", "ろ", "れ", "る", "り", "ら", "よ", "ゆ", "や", "も", "め", "む", "み",
                            "ま", "ぽ", "ぼ", "ほ", "ぺ", "べ", "へ", "ぷ", "ぶ", "ふ", "ぴ", "び", "ひ", "ぱ",
                            "ば", "は", "の", "ね", "ぬ", "に", "な", "ど", "と", "で", "て", "づ", "つ", "ぢ",
                            "ち", "だ", "た", "ぞ", "そ", "ぜ", "せ", "ず", "す", "じ", "し", "ざ", "さ", "ご",
                            "こ", "げ", "け", "ぐ", "く", "ぎ", "き", "が", "か", "お", "え", "う", "い", "あ"};
const char* const NOT_KEYS[] = {"ア", "ぁ", "を", "a", "漢"};
const char* const ITEMS[] = {"x", "漢字", "川", "ｶﾅ", "αβ", "〜", "12", "雪", "ゆき"};

// A draft of entry lines from random, most sound, some with the mistakes
// that venoskal refuses; sometimes a row made too large.
std::vector<std::string> random_draft(std::mt19937& random)
{
    auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto pick = [&random](auto& list) { return list[random() % (sizeof list / sizeof list[0])]; };
    std::vector<std::string> lines;
    int count = static_cast<int>(random() % 24);
    for (int n = 0; n < count; ++n) {
        std::string header = chance(2) ? pick(NOT_KEYS) : KEYS[random() % 70];
        if (chance(50))
            header += pick(KEYS);
        std::string items;
        int item_count = static_cast<int>(random() % 4);
        for (int i = 0; i < item_count; ++i)
            items += std::string(pick(ITEMS)) + "/";
        std::string line = (chance(2) ? "：" : ":") + header + (chance(2) ? "" : ";") + "/" + items;
        if (chance(2)) {
            // At the start of a character.
            std::size_t at = random() % line.size();
            while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
                ++at;
            line.insert(at, "\t");
        }
        if (chance(2))
            line += chance(50) ? "x:y/" : "x;y/";
        if (chance(2))
            line += "/";
        if (chance(2))
            line.pop_back();
        if (chance(2))
            line += " ";
        if (chance(1))
            line = "";
        if (chance(1))
            line += std::string(1000 + random() % 40, 'x') + "/";
        lines.push_back(line);
    }
    // A row of lines of 1000 bytes or so: too large when a later row follows.
    if (chance(25)) {
        int row = static_cast<int>(random() % 70);
        int many = 7 + static_cast<int>(random() % 4);
        for (int i = 0; i < many; ++i) {
            std::string line = ":" + std::string(KEYS[row]) + ";/" + std::to_string(i) +
                               std::string(980 + random() % 20, 'x') + "/";
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(random() % (lines.size() + 1)), line);
        }
    }
    return lines;
}

// The drafts of GeneratedDraftsAgreeWithVenoskal: each costs two runs of a
// tool, which take many times as long under the sanitizers, QEMU or Wine;
// there the first quarter of them, whose kinds are as mixed, and the native
// run and the fuzzer take the rest.
int generated_drafts()
{
#if defined(__SANITIZE_ADDRESS__) || VENOSKAL_UNDER_QEMU
    return 50;
#else
    return tool_is_windows() ? 50 : 200;
#endif
}

}  // namespace

TEST(MakeRoundTrip, GeneratedDraftsAgreeWithVenoskal)
{
    std::mt19937 random(2026);
    int accepted = 0;
    int refused = 0;
    const int drafts = generated_drafts();
    for (int round = 0; round < drafts; ++round) {
        const std::vector<std::string> lines = random_draft(random);
        std::string draft;
        // The dictionary as the manual's way without venoskal-make makes
        // it: each line converted, with CR LF, sorted by its row, stable.
        std::vector<std::pair<int, std::size_t>> order;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            draft += lines[i] + (round % 2 == 0 ? "\n" : "\r\n");
            order.push_back({row_of_bytes(sjis(lines[i])), i});
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string dictionary;
        for (const auto& [row, i] : order)
            dictionary += entry(lines[i]);
        SCOPED_TRACE("round " + std::to_string(round) + ", draft:\n" + draft);

        ToolResult made = run_tool(make_run_of(draft));
        ToolResult checked = venoskal_on(dictionary);
        ASSERT_TRUE(made.status == 0 || made.status == 1) << made.errors;
        EXPECT_EQ(made.status == 0, checked.status == 71) << made.errors;
        if (checked.status == 71) {
            ++accepted;
            EXPECT_BYTES(dictionary, made.dictionary.value_or("(none)"));
            EXPECT_BYTES(checked.index.value_or("(none)"), made.index.value_or("(none)"));
            continue;
        }
        ++refused;
        EXPECT_EQ(made.files, std::vector<std::string>{"kolvane.txt"});
        // The line that venoskal names, at its line of the draft; or the row.
        std::size_t at = checked.output.find("[Line:");
        std::size_t size_report = checked.output.find(sjis("]行のエントリー数が"));
        if (at != std::string::npos) {
            std::size_t number = std::stoul(checked.output.substr(at + 6));
            ASSERT_LT(number, order.size());
            std::string said_at = "kolvane.txt:" + std::to_string(order[number].second + 1) + ":";
            bool found = false;
            for (const std::string& line : lines_of(made.errors))
                found = found || (line.compare(0, said_at.size(), said_at) == 0 &&
                                  line.find(" error: ") != std::string::npos);
            EXPECT_TRUE(found) << "venoskal refused dictionary line " << number << "; venoskal-make said:\n"
                               << made.errors;
        } else {
            ASSERT_NE(size_report, std::string::npos) << utf8(checked.output);
            std::string row = utf8(checked.output.substr(size_report - 2, 2));
            EXPECT_NE(made.errors.find("[" + row + "]行のエントリー数が"), std::string::npos) << made.errors;
        }
    }
    // The drafts are of both kinds, each more than a sixth of them.
    EXPECT_GT(accepted, drafts / 6);
    EXPECT_GT(refused, drafts / 6);
}

namespace {

// A sound line of row, different for each tag, of bytes in the draft with
// its LF (at least 8 more than the tag's digits): every kana is three bytes
// in UTF-8.
std::string draft_line(int row, int tag, std::size_t bytes)
{
    std::string item = std::to_string(tag);
    return ":" + std::string(KEYS[row]) + ";/" + item + std::string(bytes - 8 - item.size(), 'x') + "/";
}

// count lines of bytes each, their rows taken in turn from row first on.
std::vector<std::string> lines_in_turn(int count, std::size_t bytes, int rows, int first = 0)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(draft_line(first + i % rows, i, bytes));
    return lines;
}

// The largest dictionary that venoskal accepts, as a draft in the reverse
// order of the rows: 69 rows of 8191 bytes (eight lines of 1000 bytes and
// one of 191) and the last of 65535 (65 lines of 1000 and one of 535).
std::vector<std::string> largest_draft()
{
    std::vector<std::string> lines;
    int tag = 0;
    for (int row = 69; row >= 0; --row) {
        int thousands = row == 69 ? 65 : 8;
        for (int i = 0; i < thousands; ++i)
            lines.push_back(draft_line_of_size(row, 1000, ++tag));
        lines.push_back(draft_line_of_size(row, row == 69 ? 535 : 191, ++tag));
    }
    return lines;
}

// Where two long byte strings first differ, for a failure message.
std::string first_difference(const std::string& expected, const std::string& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    std::size_t from = at < 32 ? 0 : at - 32;
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at byte " + std::to_string(at) + "; expected from byte " + std::to_string(from) + ":\n" +
           hex_dump(expected.substr(from, 64)) + "actual:\n" + hex_dump(actual.substr(std::min(from, actual.size()), 64));
}

// venoskal-make on draft, of lines, writes the dictionary that the manual's
// plain way makes of them, and venoskal takes it with the same index.
void expect_written_as_venoskal_takes(const std::vector<std::string>& lines, const std::string& draft)
{
    const std::string dictionary = made_dictionary(lines);
    ToolResult made = run_tool(make_run_of(draft));
    EXPECT_BYTES(written_summary(static_cast<std::int64_t>(lines.size()), 0), made.errors);
    EXPECT_EQ(made.status, 0);
    const std::string written = made.dictionary.value_or("(none)");
    EXPECT_TRUE(written == dictionary) << first_difference(dictionary, written);
    ToolResult checked = venoskal_on(dictionary);
    EXPECT_EQ(checked.status, 71);
    EXPECT_BYTES(checked.index.value_or("(none)"), made.index.value_or("(none)"));
}

}  // namespace

TEST(MakeRoundTrip, LargeDraftsAgreeWithVenoskal)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // The size of the draft or of the dictionary, where it matters.
        std::size_t draft_size;
        std::size_t dictionary_size;
    };
    const Case cases[] = {
        // Read in blocks of 131072 bytes: a line reaches across into the next.
        {"140000 bytes, over one read block", lines_in_turn(1400, 100, 70), 140000, 0},
        // More lines than the first size of the search for duplicates.
        {"17000 lines", lines_in_turn(17000, 14, 70), 0, 0},
        // Its every line held, the last among them.
        {"the largest dictionary", largest_draft(), 0, 630714},
        // Each line a run of held lines of its own: the dictionary is
        // written from many pieces.
        {"600 lines of two rows in turn", lines_in_turn(600, 12, 2, 68), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string draft;
        for (const std::string& line : c.lines)
            draft += line + "\n";
        if (c.draft_size > 0) {
            ASSERT_EQ(draft.size(), c.draft_size);
        }
        if (c.dictionary_size > 0) {
            ASSERT_EQ(made_dictionary(c.lines).size(), c.dictionary_size);
        }
        expect_written_as_venoskal_takes(c.lines, draft);
    }
}

TEST(MakeRoundTrip, ControlBytesInItemsAreTakenAsVenoskalTakesThem)
{
    // venoskal takes the C0 controls but zero and U+001A in an item, so a
    // draft full of them is text, however few its lines.
    std::string controls;
    for (char c = 1; c < 0x20; ++c)
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1A)
            controls += c;
    controls += '\x7F';
    const std::vector<std::string> found_by_fuzzing = {":い;/桜/", ":こころ;/" + std::string(10, '\x18') + "心/",
                                                       ":がっこだ;/学校/y/", ":あ;/x/"};
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"ten in an item of four short lines", found_by_fuzzing},
        {"each of them in a line of its own", {":あ;/" + controls + controls + "/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string draft;
        for (const std::string& line : c.lines)
            draft += line + "\n";
        expect_written_as_venoskal_takes(c.lines, draft);
    }
}
