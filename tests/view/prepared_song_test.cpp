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
    test::AddTrack(song, 0,
                   {Ev(0, 0xFF, 0x51, {7, 0xA1, 0x20}), Ev(96000, 0xFF, 0x51, {3, 0xD0, 0x90}), Ev(0, 0xFF, 0x2F)});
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

std::vector<size_t> ChunkStarts(const std::vector<uint8_t>& f)
{
    std::vector<size_t> starts;
    for (size_t at = 14; at + 8 <= f.size();
         at += 8 + (size_t(f[at + 4]) << 24 | size_t(f[at + 5]) << 16 | size_t(f[at + 6]) << 8 | f[at + 7]))
        starts.push_back(at);
    return starts;
}

// The file's bytes go while its tracks are read side by side; a track that runs on over
// the next track's bytes, which went already, has the file read again: the song is still
// the one a plain read gives.
TEST(PreparedSong, ATrackRunningOverTheNextIsReadAsAPlainReadDoes)
{
    test::ScratchDir dir;
    std::vector<uint8_t> bytes = WriteSong(LargeSong());
    const std::vector<size_t> s = ChunkStarts(bytes);
    ASSERT_GE(s.size(), 4u);
    // A text event before the second track's end-of-track whose count reaches the
    // fourth track's start: the read goes on with the fourth track as the third.
    const uint32_t count = uint32_t(s[3] - s[2] + 4);
    const std::vector<uint8_t> text = {
        0x00, 0xFF, 0x01, uint8_t(0x80 | count >> 14), uint8_t(0x80 | (count >> 7 & 0x7F)), uint8_t(count & 0x7F)};
    bytes.insert(bytes.begin() + long(s[2] - 4), text.begin(), text.end());
    const uint32_t length = uint32_t(s[2] - s[1] - 8 + text.size());
    for (int k = 0; k < 4; ++k) bytes[s[1] + 4 + size_t(k)] = uint8_t(length >> (24 - 8 * k));
    WriteBytes(dir / "runs over.mid", bytes);

    CSong plain;
    const LoadOutcome expected = ReadSong(bytes, plain);
    const PreparedSong prepared = PrepareSongFile(dir / "runs over.mid");
    ASSERT_TRUE(prepared.failure.empty()) << prepared.failure;
    EXPECT_EQ(prepared.outcome.code, expected.code);
    EXPECT_EQ(prepared.song.m_lRemain, plain.m_lRemain);
    ASSERT_EQ(prepared.song.m_arrTracks.size(), plain.m_arrTracks.size());
    for (size_t t = 0; t < plain.m_arrTracks.size(); ++t)
        EXPECT_TRUE(prepared.song.m_arrTracks[t]->m_arrEvents == plain.m_arrTracks[t]->m_arrEvents) << t;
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
