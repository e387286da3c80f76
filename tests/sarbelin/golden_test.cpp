// SPDX-License-Identifier: GPL-3.0-or-later
// Whole listings of small real files (tests/sarbelin/fixtures, made by make_fixtures.py)
// against their expected text, kept beside them as UTF-8, one line per listing line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cp932_ref.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "text/cp932.h"
#include "sarbelin/listing.h"

namespace {

// Checks whole listings of kept MIDI files, from file bytes to printed text. Each case loads its
// .mid through ListFixture, which fills a CSong and builds the listing, and goes through it line
// by line against the text that ExpectedLines returns. A line is compared decoded to UTF-8, and
// also as raw CP932 bytes where the expected text holds no replacement character.
const std::string kFixtures = std::string(KORVANEL_SOURCE_DIR) + "/tests/sarbelin/fixtures/";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD: a byte that is no whole character

// A file that cannot be opened gives an empty vector and no error, so the caller has to assert
// that there are lines.
std::vector<std::string> ExpectedLines(const std::string& name)
{
    std::ifstream in(kFixtures + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

korvanel::Listing ListFixture(const std::string& name, int expectedCode)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(korvanel::ReadFileBytes(kFixtures + name, bytes, error)) << error;
    CSong song;
    EXPECT_EQ(korvanel::ReadSong(bytes, song).code, expectedCode) << name;
    return korvanel::BuildListing(name, song);
}

struct Golden {
    const char* mid;
    const char* listing;
    int loadCode;
};

class GoldenListing : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenListing, MatchesTheKeptTextLineByLine)
{
    const Golden& g = GetParam();
    const std::vector<std::string> expected = ExpectedLines(g.listing);
    ASSERT_FALSE(expected.empty()) << g.listing;
    const korvanel::Listing listing = ListFixture(g.mid, g.loadCode);
    ASSERT_EQ(listing.LineCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string_view line = listing.Line(i);
        EXPECT_EQ(korvanel::Cp932ToUtf8(line), expected[i]) << g.mid << " line " << i + 1;
        // The bytes themselves, through the reference converter, wherever the expected
        // line is whole text.
        if (expected[i].find(kReplacement) == std::string::npos) {
            EXPECT_EQ(line, Cp932(expected[i])) << g.mid << " line " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenListing,
    ::testing::Values(Golden{"song-sjis.mid", "song-sjis.listing.txt", korvanel::kLoadHeaderOk},
                      Golden{"empty-tracks.mid", "empty-tracks.listing.txt", korvanel::kLoadHeaderOk},
                      // The header announces a track the file does not hold.
                      Golden{"odd-header.mid", "odd-header.listing.txt", korvanel::kLoadBadTrackMark}),
    [](const auto& info) {
        std::string name = info.param.mid;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

TEST(GoldenListing, TheCutTextLineKeepsTheFirstByteOfAPairThenTheDots)
{
    const korvanel::Listing listing = ListFixture("odd-header.mid", korvanel::kLoadBadTrackMark);
    // The prefix is 12 bytes and 122 pairs bring it to 256, which is not yet past the limit. The
    // next byte, half of a pair, makes 257 and ends the text; the dots make 260.
    std::string expected = "<     0>  AB";
    for (int i = 0; i < 122; ++i) expected += "\x89\xB9";  // 音
    expected += "\x89...";
    EXPECT_EQ(listing.Line(9), expected);
    EXPECT_EQ(listing.Line(9).size(), 260u);
}

}  // namespace
