// SPDX-License-Identifier: GPL-3.0-or-later
// File names in messages: control characters and broken UTF-8 escaped as `ls -b` does.
#include <gtest/gtest.h>

#include <string>

#include "document/shown_name.h"

namespace korvanel {
namespace {

TEST(ShownName, EscapesWhatATerminalOrABoxWouldActOn)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"song.mid", "song.mid"},
        {"/tmp/my song (2).mid", "/tmp/my song (2).mid"},
        {"曲 ｱｲｳ μ.mid", "曲 ｱｲｳ μ.mid"},
        {"a\nb.mid", "a\\nb.mid"},
        {"\t\r\a\b\v\f", "\\t\\r\\a\\b\\v\\f"},
        {"\033[31mred\033[0m", "\\033[31mred\\033[0m"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"\x7f", "\\177"},
        {"back\\slash", "back\\\\slash"},
        {"\xc2\x9b"
         "2J",
         "\\302\\2332J"},                                  // U+009B, the one-byte CSI
        {"\xff\xfe.mid", "\\377\\376.mid"},                // no UTF-8 at all
        {"\xe3\x81", "\\343\\201"},                        // a sequence cut short
        {"\xc0\xaf", "\\300\\257"},                        // an overlong '/'
        {"\xed\xa0\x80", "\\355\\240\\200"},               // a surrogate
        {"\xf0\x9f\x8e\xb9.mid", "\xf0\x9f\x8e\xb9.mid"},  // a 4-byte character
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace korvanel
