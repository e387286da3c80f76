// SPDX-License-Identifier: GPL-3.0-or-later
// A song file prepared away from the UI thread: the same song, clock and paint index
// as when each is made in place, still right once the tracks move into another song.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "document/smf.h"
#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"
#include "view/ops_paint_dc.h"
#include "view/prepared_song.h"
#include "view/song_painter.h"

using namespace korvanel;
using korvanel::test::Ev;

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<PaintOp> Paint(const CSong& song, SongPaintIndex* index, PaintRect clip)
{
    RecordingPaintDC dc;
    SongPaintInput in;
    in.song = &song;
    in.index = index;
    in.path = "song.mid";
    in.fileSize = 1;
    in.clip = clip;
    SongPaintState state;
    EXPECT_TRUE(PaintSong(dc, in, state));
    return dc.Ops();
}

// Large enough that the reader, the clock and the index all work on threads.
CSong LargeSong()
{
    std::mt19937 random(7);
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 480;
    song.m_wTrackCount = 5;
    test::AddTrack(song, 0, {Ev(0, 0xFF, 0x51, {7, 0xA1, 0x20}), Ev(96000, 0xFF, 0x51, {3, 0xD0, 0x90}),
                             Ev(0, 0xFF, 0x2F)});
    for (int t = 0; t < 4; ++t) {
        CMIDITrack& track = test::AddTrack(song, 0);
        for (int e = 0; e < 300000; ++e)
            track.m_arrEvents.push_back(Ev(int32_t(random() % 40), uint8_t(0x90 + t), uint8_t(random() % 128), {64}));
        track.m_arrEvents.push_back(Ev(0, 0xFF, 0x2F));
    }
    return song;
}

TEST(PreparedSong, SameSongClockAndPictureAsMadeInPlace)
{
    test::ScratchDir dir;
    const std::vector<uint8_t> bytes = WriteSong(LargeSong());
    WriteBytes(dir / "large.mid", bytes);

    PreparedSong prepared = PrepareSongFile(dir / "large.mid");
    ASSERT_TRUE(prepared.failure.empty()) << prepared.failure;
    EXPECT_EQ(prepared.outcome.code, kLoadHeaderOk);
    CSong inPlace;
    ASSERT_EQ(ReadSong(bytes, inPlace).code, kLoadHeaderOk);
    const SongTime time = MakeSongTime(inPlace);
    EXPECT_EQ(prepared.time.endTick, time.endTick);
    EXPECT_EQ(prepared.time.endUs, time.endUs);
    EXPECT_EQ(prepared.time.trackStart, time.trackStart);

    // The tracks move into the shown song, as the document takes them.
    CSong shown;
    shown.m_wFormat = prepared.song.m_wFormat;
    shown.m_wTrackCount = prepared.song.m_wTrackCount;
    shown.m_wDivision = prepared.song.m_wDivision;
    shown.m_arrTracks = std::move(prepared.song.m_arrTracks);
    ASSERT_EQ(shown.m_arrTracks.size(), inPlace.m_arrTracks.size());
    for (size_t t = 0; t < shown.m_arrTracks.size(); ++t)
        EXPECT_TRUE(shown.m_arrTracks[t]->m_arrEvents == inPlace.m_arrTracks[t]->m_arrEvents) << t;
    EXPECT_FALSE(prepared.index.Sync(shown)) << "the index is already that of the moved tracks";
    for (const PaintRect clip : {PaintRect{0, 0, 5500, 1800}, PaintRect{1200, 40, 1900, 700}})
        EXPECT_EQ(Paint(shown, &prepared.index, clip), Paint(inPlace, nullptr, clip));
}

TEST(PreparedSong, FailuresLeaveNoSong)
{
    test::ScratchDir dir;
    PreparedSong missing = PrepareSongFile(dir / "gone.mid");
    EXPECT_NE(missing.failure.find("gone.mid"), std::string::npos) << missing.failure;
    EXPECT_TRUE(missing.song.m_arrTracks.empty());

    std::vector<uint8_t> bytes = WriteSong(LargeSong());
    bytes[0] = 'X';
    WriteBytes(dir / "bad.mid", bytes);
    PreparedSong bad = PrepareSongFile(dir / "bad.mid");
    EXPECT_TRUE(bad.failure.empty());
    EXPECT_FALSE(bad.outcome.headerAccepted);
    EXPECT_EQ(bad.outcome.code, kLoadBadHeaderMark);
    EXPECT_TRUE(bad.song.m_arrTracks.empty());
}

}  // namespace
