// What the entry checks say of a line: every check it fails and where, so
// that a driver that reports all of them (not only the first, as venoskal
// does) can point at each.
#include <gtest/gtest.h>

#include <map>

#include "scan/entry_checks.h"
#include "support/dictionary.h"
#include "support/tool_runner.h"

namespace {

// Checks line (CR LF included), zero-terminated as the line reader leaves it.
EntryVerdict verdict_of(const std::string& line)
{
    return check_entry_line(line.c_str(), static_cast<int>(line.size()) - 1);
}

}  // namespace

TEST(EntryVerdict, EveryFailedCheckAndWhereItObjects)
{
    struct Case {
        std::string line;
        // Each failed check with its position in the line.
        std::map<EntryCheck, int> failed;
        int row;
    };
    const Case cases[] = {
        {entry(":あ;/x/"), {}, 69},
        {entry(":ん;/"), {}, 0},
        // A blank line: no start mark, no slash, nothing before the CR.
        {"\r\n", {{CHECK_START_MARK, 0}, {CHECK_HEADER_END, 0}, {CHECK_CLOSING_SLASH, 0}, {CHECK_ROW_KEY, 1}}, -1},
        // : あ ; / x : y / / z ; / -- positions 0 1-2 3 4 5 6 7 8 9 10 11 12
        {entry(":あ;/x:y//z;/"), {{CHECK_ONE_COLON, 6}, {CHECK_NO_EMPTY_ITEM, 8}, {CHECK_ONE_SEMICOLON, 11}}, 69},
        // The first tab; a slash after a header without ';'; a trailing space.
        {entry(":あ\t/x/\t/ "),
         {{CHECK_NO_TAB, 3}, {CHECK_HEADER_END, 4}, {CHECK_CLOSING_SLASH, 9}},
         69},
        // No slash at all: the header end is missing where the line ends.
        {entry(":あ;"), {{CHECK_HEADER_END, 4}, {CHECK_CLOSING_SLASH, 3}}, 69},
        {entry("あ;/x/"), {{CHECK_START_MARK, 0}, {CHECK_ROW_KEY, 1}}, -1},
        // A slash first: no byte before it to be the header end.
        {entry("/x/"), {{CHECK_START_MARK, 0}, {CHECK_HEADER_END, 0}, {CHECK_ROW_KEY, 1}}, -1},
        {entry(":ア;/x/"), {{CHECK_ROW_KEY, 1}}, -1},
        // The searches stop at a zero byte; the closing slash goes by position.
        {sjis(":あ;/x") + std::string(1, '\0') + "\t:;/\r\n", {}, 69},
        {sjis(":あ;") + std::string(1, '\0') + "/x\r\n", {{CHECK_HEADER_END, 4}, {CHECK_CLOSING_SLASH, 6}}, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex_dump(c.line));
        EntryVerdict v = verdict_of(c.line);
        std::map<EntryCheck, int> failed;
        for (int check = 0; check < ENTRY_CHECK_COUNT; ++check)
            if ((v.failed & 1u << check) != 0)
                failed[static_cast<EntryCheck>(check)] = v.at[check];
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(v.row, c.row);
        EXPECT_EQ(first_failed_check(v), c.failed.empty() ? ENTRY_CHECK_COUNT : c.failed.begin()->first);
    }
}
