// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm machine's text conversions.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "metronome/rhythm_text.h"

using korvanel::CStringToInt;
using korvanel::IntToCString;

// Checks the conversions between text and int in both directions. Reading skips leading white
// space, takes one optional sign and then digits up to the first other character; text without a
// number gives 0, and values beyond int stop at its limits. Writing is checked against fixed texts
// and by reading its output back.
TEST(RhythmText, CStringToIntReadsLikeTheCLibrary)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"120", 120},
        {"  56", 56},
        {"\t\n\v\f\r 3", 3},
        {"+5", 5},
        {"-7", -7},
        {"0012", 12},
        {"12abc", 12},
        {"1 2", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {" - 3", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
        {"１２", 0},  // full-width digits are not digits to the C library
    };
    for (const auto& c : cases) EXPECT_EQ(CStringToInt(c.text), c.value) << '"' << c.text << '"';
    // The whole text is read, however long.
    EXPECT_EQ(CStringToInt(std::string(5000, '0') + "42"), 42);
}

TEST(RhythmText, IntToCStringIsPlainDecimal)
{
    EXPECT_EQ(IntToCString(0), "0");
    EXPECT_EQ(IntToCString(39), "39");
    EXPECT_EQ(IntToCString(-5), "-5");
    // INT_MIN has no positive counterpart in int, so negating it first would overflow.
    EXPECT_EQ(IntToCString(INT_MIN), "-2147483648");
    for (int v : {1, 16, 20, 100, 180, INT_MAX}) EXPECT_EQ(CStringToInt(IntToCString(v)), v);
}
