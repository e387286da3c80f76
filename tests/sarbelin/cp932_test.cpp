// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding of the listing's texts and decoding of its lines for the screen.
#include <gtest/gtest.h>

#include "sarbelin/cp932.h"

using korvanel::Cp932ToUtf8;
using korvanel::Cp932ToWide;
using korvanel::Utf8ToCp932;

TEST(Cp932, EncodesTheProgramsTextsToTheirCodePageBytes)
{
    EXPECT_EQ(Utf8ToCp932("μ秒"), "\x83\xCA\x95\x62");
    EXPECT_EQ(Utf8ToCp932("ﾉｰﾄｵﾝ"), "\xC9\xB0\xC4\xB5\xDD");  // half-width katakana: one byte each
    EXPECT_EQ(Utf8ToCp932("不明ﾞ"), "\x95\x73\x96\xBE\xDE");
    EXPECT_EQ(Utf8ToCp932("C:\\a~b"), "C:\\a~b");  // backslash and tilde stay themselves
    EXPECT_EQ(Utf8ToCp932(""), "");
}

TEST(Cp932, PutsAQuestionMarkForEveryCharacterItCannotEncode)
{
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x8E\xB9z"), "a?z");       // U+1F3B9, not in CP932
    EXPECT_EQ(Utf8ToCp932("a\xFFz"), "a?z");                   // not UTF-8 at all
    EXPECT_EQ(Utf8ToCp932("a\xE3\x81"), "a?");                 // cut inside a character
    EXPECT_EQ(Utf8ToCp932("\xC3\xA9t\xC3\xA9"), "?t?");        // é has no CP932 code
    EXPECT_EQ(Utf8ToCp932(std::string(1000, 'x') + "\xF0\x9F\x8E\xB9"), std::string(1000, 'x') + "?");
}

TEST(Cp932, DecodesValidTextBackToTheSameCharacters)
{
    const std::string text = "ファイル名=/tmp/曲 ﾋﾟｱﾉ μ秒/四分音符 \\~";
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
    EXPECT_EQ(Cp932ToWide(Utf8ToCp932("ﾉｰﾄｵﾝ 音")), L"ﾉｰﾄｵﾝ 音");
}

TEST(Cp932, DecodesBrokenAndControlBytesAsOneCharacterEach)
{
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string bytes;
        std::string utf8;
    } const cases[] = {
        {"abc\x83", "abc" + bad},             // a line cut after the first byte of a pair
        {"\x81 x", bad + " x"},               // a first byte followed by no second byte
        {"\x80\xA0\xFD\xFE\xFF", bad + bad + bad + bad + bad},  // no character in CP932
        {"a\nb\tc\x7F\x01\r", "a b c" + bad + bad + " "},  // keeps one row one line
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ToUtf8(c.bytes), c.utf8) << c.utf8;
    EXPECT_EQ(Cp932ToWide("\x83"), L"\xFFFD");
}
