// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's listing, made a line at a time from the song, against the whole listing
// BuildListing makes: the same count, the same bytes in every line, the same longest
// line; on songs with header mismatches, empty tracks, long meta lines and ties, and on
// one large enough to be measured on several threads.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sarbelin/listing.h"
#include "sarbelin/listing_view.h"
#include "tests/support/song_builder.h"

using namespace korvanel;
using korvanel::test::AddTrack;
using korvanel::test::Ev;
using korvanel::test::TextEv;

namespace {

void ExpectSameAsWholeListing(const std::string& path, const CSong& song, bool everyLine)
{
    const Listing whole = BuildListing(path, song);
    const ListingView view(path, song);
    ASSERT_EQ(view.LineCount(), whole.LineCount());
    EXPECT_EQ(view.LongestLine(), whole.LongestLine());
    std::mt19937 random(7);
    for (size_t i = 0; i < whole.LineCount(); i += everyLine ? 1 : 1 + random() % 97) {
        ASSERT_EQ(view.Line(i), std::string(whole.Line(i))) << "line " << i;
    }
    if (whole.LineCount() > 0) {
        EXPECT_EQ(view.Line(whole.LineCount() - 1), std::string(whole.Line(whole.LineCount() - 1)));
    }
    EXPECT_EQ(view.Line(whole.LineCount()), "") << "past the end";
}

CMIDIEvent RandomEvent(std::mt19937& random)
{
    switch (random() % 6) {
    case 0: return Ev(int32_t(random() % 5000), 0x90, uint8_t(random() % 128), {uint8_t(random() % 128)});
    case 1: return Ev(0, 0xC3, uint8_t(random() % 128));
    case 2: return TextEv(int32_t(random() % 100), 0x05, std::string(random() % 40, 'a'));
    case 3: return TextEv(0, 0x7F, std::string(random() % 400, '\x81'));  // long hex, cut
    case 4: return Ev(1, 0xF0, 0x7E, {0x7F, 0x09, 0x01, 0xF7});
    default: return Ev(int32_t(random() % 3), 0xB0, 7, {100});
    }
}

TEST(ListingView, SameLinesAsTheWholeListing)
{
    std::mt19937 random(16);
    for (int round = 0; round < 8; ++round) {
        CSong song;
        song.m_wFormat = uint16_t(round % 3);
        song.m_wDivision = 480;
        const int tracks = int(random() % 5);
        for (int t = 0; t < tracks; ++t) {
            auto& track = AddTrack(song, int32_t(random() % 100000));
            const int events = int(random() % 300);
            for (int e = 0; e < events; ++e) track.m_arrEvents.push_back(RandomEvent(random));
        }
        song.m_wTrackCount = uint16_t(round % 2 ? tracks : tracks + 1);  // a mismatch line in half
        ExpectSameAsWholeListing(round % 2 ? "/music/曲.mid" : std::string(300, 'x'), song, true);
    }
}

TEST(ListingView, LargeSongMeasuredOnThreadsKeepsTheFirstLongestLine)
{
    CSong song;
    song.m_wDivision = 96;
    for (int t = 0; t < 5; ++t) {
        auto& track = AddTrack(song, 10);
        for (int e = 0; e < 300000; ++e) track.m_arrEvents.push_back(Ev(e % 200, 0x90, 60, {64}));
        // The same longest line in two tracks: the first one counts.
        if (t == 2 || t == 4) track.m_arrEvents[1000 + t] = TextEv(0, 0x01, "the longest line of all");
    }
    song.m_wTrackCount = 5;
    ExpectSameAsWholeListing("/music/large.mid", song, false);
    const ListingView view("/music/large.mid", song);
    EXPECT_NE(view.Line(view.LongestLine()).find("the longest line of all"), std::string::npos);
    EXPECT_LT(view.LongestLine(), 4 + 3 * 300001u) << "in the third track, not the fifth";
}

}  // namespace
