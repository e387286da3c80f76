// SPDX-License-Identifier: GPL-3.0-or-later
// The song's clock: ticks to time and back, the length of songs of each format, and the
// "m:ss.s" text of a time.
#include "document/song_time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using korvanel::FormatSongClock;
using korvanel::MakeSongTime;
using korvanel::TempoMap;

CMIDIEvent Event(int32_t delta, uint8_t status, uint8_t data1, std::vector<uint8_t> data = {})
{
    CMIDIEvent e;
    e.m_lDelta = delta;
    e.m_bStatus = status;
    e.m_bData1 = data1;
    e.m_arrData.assign(data.data(), data.size());
    return e;
}
CMIDIEvent Tempo(int32_t delta, uint32_t us)
{
    return Event(delta, 0xFF, 0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}
CMIDIEvent End(int32_t delta)
{
    return Event(delta, 0xFF, 0x2F);
}
CMIDIEvent Note(int32_t delta)
{
    return Event(delta, 0x90, 60, {100});
}

CSong Song(uint16_t format, uint16_t division, std::vector<std::vector<CMIDIEvent>> tracks)
{
    CSong song;
    song.m_wFormat = format;
    song.m_wDivision = division;
    song.m_wTrackCount = uint16_t(tracks.size());
    for (auto& events : tracks) {
        auto track = std::make_unique<CMIDITrack>();
        track->m_arrEvents = std::move(events);
        song.m_arrTracks.push_back(std::move(track));
    }
    return song;
}

}  // namespace

TEST(SongTime, TicksToTimeAndBackAcrossTempoChanges)
{
    TempoMap map(480);
    map.SetTempo(480, 1000000);  // 120 bpm for a quarter, then 60
    map.SetTempo(960, 250000);   // then 240
    struct Row {
        uint64_t tick;
        int64_t us;
    } rows[] = {{0, 0}, {240, 250000}, {480, 500000}, {720, 1000000}, {960, 1500000}, {1440, 1750000}};
    for (const Row& r : rows) {
        EXPECT_EQ(map.TimeUs(r.tick), r.us) << r.tick;
        EXPECT_EQ(map.TickAt(r.us), r.tick) << r.us;
    }
    // Between two ticks: the one already reached.
    // Tick 1 is at 1041 us (1041.67 rounded down, as the player sends it).
    EXPECT_EQ(map.TickAt(1040), 0u);
    EXPECT_EQ(map.TickAt(1041), 1u);
    EXPECT_EQ(map.TickAt(-5), 0u);
    EXPECT_EQ(map.TempoAt(700), 1000000u);
    // SMPTE: 25 frames of 40 ticks, one tick a millisecond; tempo is ignored.
    TempoMap smpte(0xE728);
    smpte.SetTempo(0, 1000000);
    EXPECT_EQ(smpte.TimeUs(1234), 1234000);
    EXPECT_EQ(smpte.TickAt(1234999), 1234u);
    EXPECT_FALSE(TempoMap(0).HasTimeScale());
    EXPECT_FALSE(TempoMap(0xE700).HasTimeScale());
}

TEST(SongTime, LengthOfEachFormat)
{
    struct Case {
        const char* what;
        CSong song;
        int64_t endUs;
    };
    Case cases[] = {
        {"format 0 ends at its end of track", Song(0, 96, {{Note(0), End(192)}}), 1000000},
        {"events after the end of track do not count", Song(0, 96, {{Note(0), End(96), Note(960)}}), 500000},
        {"format 1: the longest track, with the tempo of any track",
         Song(1, 96, {{Tempo(0, 250000), End(96)}, {Note(0), End(384)}}), 1000000},
        {"format 2: one track after the other, each from 120 bpm",
         Song(2, 96, {{Tempo(0, 1000000), End(96)}, {Note(0), End(96)}}), 1500000},
        {"division 0: no length", Song(1, 0, {{Note(0), End(96)}}), 0},
        {"no tracks", Song(1, 96, {}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeSongTime(c.song).endUs, c.endUs) << c.what;
    const auto two = MakeSongTime(Song(2, 96, {{End(96)}, {End(48)}}));
    EXPECT_EQ(two.trackStart, (std::vector<uint64_t>{0, 96}));
    EXPECT_EQ(two.endTick, 144u);
}

TEST(SongTime, ClockText)
{
    struct Row {
        int64_t us;
        const char* text;
    } rows[] = {{0, "0:00.0"},        {99999, "0:00.0"},      {100000, "0:00.1"}, {59999999, "0:59.9"},
                {60000000, "1:00.0"}, {754300000, "12:34.3"}, {-1, "0:00.0"},     {6000000000, "100:00.0"}};
    for (const Row& r : rows) EXPECT_EQ(FormatSongClock(r.us), r.text) << r.us;
}

// A song of over a million events has its tracks looked at on threads: its clock is the
// one its tracks give one after another, tempo changes at the same tick included (the
// later track's stands).
TEST(SongTime, LargeSongHasTheClockOfItsTracksInOrder)
{
    const std::vector<std::vector<CMIDIEvent>> tracks = {
        {Tempo(0, 600000), Note(96), Tempo(96, 400000), End(192)},   // tempos at 0 and 192, end 384
        {Note(48), Tempo(48, 700000), Tempo(96, 300000), End(96)},   // tempos at 96 and 192, end 288
        {Note(10), Tempo(182, 200000), Tempo(0, 900000), End(500)},  // two at 192 in one track, end 692
    };
    const auto small = MakeSongTime(Song(1, 96, tracks));
    std::vector<std::vector<CMIDIEvent>> large = tracks;
    large.push_back(std::vector<CMIDIEvent>(1100000, Note(0)));  // no tempo, ends at 0
    const auto big = MakeSongTime(Song(1, 96, std::move(large)));
    EXPECT_EQ(big.endTick, 692u);
    EXPECT_EQ(big.endTick, small.endTick);
    EXPECT_EQ(big.endUs, small.endUs);
    ASSERT_EQ(big.trackStart.size(), 4u);
    EXPECT_EQ(big.map.TempoAt(192), 900000u);  // the last of the tick's changes, by track order
    EXPECT_EQ(big.map.TempoAt(96), 700000u);
    for (uint64_t tick = 0; tick <= 700; ++tick) {
        EXPECT_EQ(big.map.TimeUs(tick), small.map.TimeUs(tick)) << tick;
        EXPECT_EQ(big.map.TempoAt(tick), small.map.TempoAt(tick)) << tick;
    }
}
