// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding of the listing's texts and decoding of its lines for the screen.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/cp932.h"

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
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x8E\xB9z"), "a?z");  // U+1F3B9, not in CP932
    EXPECT_EQ(Utf8ToCp932("a\xFFz"), "a?z");              // not UTF-8 at all
    EXPECT_EQ(Utf8ToCp932("a\xE3\x81"), "a?");            // cut inside a character
    EXPECT_EQ(Utf8ToCp932("\xC3\xA9t\xC3\xA9"), "?t?");   // é has no CP932 code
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
        {"abc\x83", "abc" + bad},                               // a line cut after the first byte of a pair
        {"\x81 x", bad + " x"},                                 // a first byte followed by no second byte
        {"\x80\xA0\xFD\xFE\xFF", bad + bad + bad + bad + bad},  // no character in CP932
        {"a\nb\tc\x7F\x01\r", "a b c" + bad + bad + " "},       // keeps one row one line
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ToUtf8(c.bytes), c.utf8) << c.utf8;
    EXPECT_EQ(Cp932ToWide("\x83"), L"\xFFFD");
}

// The tables in the source are glibc's CP932: every byte and pair decodes as iconv
// decodes it, every character of the Basic Multilingual Plane encodes as iconv encodes
// it, and invalid UTF-8 gives one "?" where iconv stops, as the converter's callers had
// it when it ran iconv itself.
namespace {

std::string IconvOne(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    std::vector<char> out(16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0) return {};
    return std::string(out.data(), out.size() - outLeft);
}

// UTF-8 -> CP932 as the converter did with iconv: "?" and the sequence's length skipped
// wherever iconv stopped.
std::string IconvEncode(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out;
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char chunk[64];
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, sizeof chunk - outLeft);
        if (rc != size_t(-1) || errno == E2BIG) continue;
        out.push_back('?');
        const auto lead = static_cast<unsigned char>(*in);
        size_t skip = lead >= 0xF0 && lead <= 0xF4   ? 4
                      : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xC2 && lead < 0xE0  ? 2
                                                     : 1;
        skip = std::min(skip, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::string Utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18)), s += char(0x80 | ((c >> 12) & 0x3F)), s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

TEST(Cp932Table, EveryByteAndPairDecodesAsIconvDecodesIt)
{
    for (unsigned lead = 0x20; lead < 0x100; ++lead) {
        if (lead == 0x7F) continue;
        const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        for (unsigned trail = isLead ? 0x40 : 0x100; trail <= (isLead ? 0xFCu : 0x100u); ++trail) {
            std::string bytes(1, char(lead));
            if (trail < 0x100) bytes += char(trail);
            std::string expected = IconvOne("UTF-8", "CP932", bytes);
            if (expected.empty()) continue;  // no character: shown as replacement(s)
            ASSERT_EQ(Cp932ToUtf8(bytes), expected) << std::hex << lead << " " << trail;
        }
    }
}

TEST(Cp932Table, EveryCharacterEncodesAsIconvEncodesIt)
{
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string utf8 = Utf8Of(c);
        ASSERT_EQ(Utf8ToCp932(utf8), IconvEncode(utf8)) << std::hex << uint32_t(c);
    }
    for (char32_t c : {0x10000u, 0x1F3B5u, 0x10FFFFu}) EXPECT_EQ(Utf8ToCp932(Utf8Of(c)), "?");
    EXPECT_EQ(Utf8ToCp932(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932Table, InvalidUtf8GivesWhatIconvGave)
{
    const std::vector<std::string> cases = {
        "\x80",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xC2",
        "\xE3\x81",
        "\xE3"
        "a"
        "bc",
        "\xED\xA0\x80",
        "\xE0\x80\xAF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFE\xFF",
        "\xE3\x81\x82\xE3",
        "ab\xE3\x81",
        "\xC3\xA9\xE2\x82\xAC",
    };
    for (const std::string& utf8 : cases) EXPECT_EQ(Utf8ToCp932(utf8), IconvEncode(utf8)) << utf8.size();
}
