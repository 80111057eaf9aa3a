// The width table says what the C library's wcwidth says in the C.UTF-8
// locale, for every code point from U+00A0 on.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "encoding/width.h"

TEST(Width, EveryCodePointAsWcwidthGivesIt)
{
    // Below U+00A0 the callers count for themselves: one column here.
    EXPECT_EQ(character_width('a'), 1);
    EXPECT_EQ(character_width(0x3042), 2);
    EXPECT_EQ(character_width(0x1F338), 2);
    EXPECT_EQ(character_width(0x3099), 0);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        // Under QEMU, a target of the other byte order cannot read the
        // machine's locale files, which the table was made from anyway.
        if (VENOSKAL_UNDER_QEMU)
            GTEST_SKIP() << "no C.UTF-8 locale that this target can read";
        FAIL() << "no C.UTF-8 locale";
    }
    int differ = 0;
    for (char32_t c = 0xA0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        int expected = wcwidth(static_cast<wchar_t>(c));
        // Unassigned code points and controls, which wcwidth calls -1,
        // take a column.
        if (expected != 0 && expected != 2)
            expected = 1;
        if (character_width(c) != expected && ++differ <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(c) << ": " << character_width(c)
                          << ", wcwidth " << expected;
    }
    EXPECT_EQ(differ, 0);
    std::setlocale(LC_CTYPE, "C");
}
