// SPDX-License-Identifier: GPL-3.0-or-later
// The writer: variable-length quantities (shortest form, five bytes above 0x0FFFFFFF),
// each event layout, header and track chunks, and the round trip against golden bytes.
#include <gtest/gtest.h>

#include <memory>

#include "document/smf.h"
#include "document/smf_writer.h"
#include "tests/document/smf_bytes.h"

namespace korvanel::test {
namespace {

TEST(AppendVarLen, ShortestFormUpToFiveBytes)
{
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0x00, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        Bytes out = {0xAA};
        CSmfWriter::AppendVarLen(out, c.value);
        EXPECT_EQ(out, Bytes{0xAA} + c.bytes) << std::hex << c.value;
    }
}

TEST(EncodeEvent, EachLayout)
{
    const Bytes text200(200, 't');
    CMIDIEvent text = Event(0, 0xFF, 0x01);
    text.m_arrData.assign(text200.data(), text200.size());
    const struct {
        const char* name;
        CMIDIEvent event;
        Bytes bytes;
    } cases[] = {
        {"note on", Event(0, 0x90, 0x3C, {0x64}), {0x00, 0x90, 0x3C, 0x64}},
        {"program change", Event(0x80, 0xC0, 0x05), {0x81, 0x00, 0xC0, 0x05}},
        {"end of track", Event(0, 0xFF, 0x2F), {0x00, 0xFF, 0x2F, 0x00}},
        {"tempo", Event(0, 0xFF, 0x51, {0x07, 0xA1, 0x20}), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {"text of 200 bytes", text, Bytes{0x00, 0xFF, 0x01, 0x81, 0x48} + text200},
        // F0/F7: status, count, the bytes; m_bData1 is only a copy of the first byte.
        {"system exclusive",
         Event(0, 0xF0, 0x7E, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
         {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"continuation", Event(5, 0xF7, 0x00, {0x43, 0xF7}), {0x05, 0xF7, 0x02, 0x43, 0xF7}},
        {"other system", Event(0, 0xF4, 0x09, {0x11}), {0x00, 0xF4, 0x09, 0x01, 0x11}},
        {"unrecognised", Event(0, 0x3E, 0x64, {'a'}), {0x00, 0x3E, 0x64, 0x01, 'a'}},
        {"negative delta", Event(-1, 0xC0, 0x01), {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01}},
    };
    for (const auto& c : cases) {
        Bytes out;
        CSmfWriter::EncodeEvent(out, c.event);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(WriteSong, EmptySongIsTheHeaderAlone)
{
    CSong song;
    const Bytes written = WriteSong(song);
    EXPECT_EQ(written, (Text("MThd") + Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}));
    CSong again;
    again.m_wFormat = 9;
    ASSERT_EQ(ReadSong(written, again).code, kLoadHeaderOk);
    EXPECT_EQ(again.m_wFormat, 0);
    EXPECT_EQ(again.m_wTrackCount, 0);
    EXPECT_EQ(again.m_wDivision, 0);
    EXPECT_TRUE(again.m_arrTracks.empty());
}

TEST(WriteSong, HeaderHighByteOfTheFormatZeroAndTheCountOfTheTracksWritten)
{
    // A song that a stopped load left with fewer tracks than announced is written with
    // the count of the tracks it has, so the file loads (the song keeps what it read).
    CSong song;
    song.m_wFormat = 0x0102;
    song.m_wTrackCount = 3;
    song.m_wDivision = 0x8060;
    auto track = std::make_unique<CMIDITrack>();
    track->m_lLength = 999;  // not used, not changed
    track->m_arrEvents.push_back(Event(0, 0xFF, 0x2F));
    song.m_arrTracks.push_back(std::move(track));
    const Bytes expected = Text("MThd") + Bytes{0, 0, 0, 6, 0x00, 0x02, 0x00, 0x01, 0x80, 0x60} + Text("MTrk") +
                           Bytes{0, 0, 0, 4} + kEndOfTrack;
    EXPECT_EQ(WriteSong(song), expected);
    EXPECT_EQ(song.m_arrTracks[0]->m_lLength, 999);
    EXPECT_EQ(song.m_wTrackCount, 3) << "what was read stays shown";
    CSong again;
    EXPECT_EQ(ReadSong(WriteSong(song), again).code, kLoadHeaderOk) << "the saved file loads";
    EXPECT_EQ(again.m_arrTracks.size(), 1u);
}

TEST(WriteSong, MoreThan255TracksAreAllCounted)
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 96;
    for (int i = 0; i < 300; ++i) {
        auto track = std::make_unique<CMIDITrack>();
        track->m_arrEvents.push_back(Event(0, 0xFF, 0x2F));
        song.m_arrTracks.push_back(std::move(track));
    }
    // The whole count, as the format has it (this program's own reader takes its low byte).
    const Bytes written = WriteSong(song);
    EXPECT_EQ(written[10], 0x01);
    EXPECT_EQ(written[11], 0x2C);
}

TEST(WriteSong, ValuesBeyondTheFourByteFormReadBackUnchanged)
{
    CSong song;
    song.m_wTrackCount = 1;
    auto track = std::make_unique<CMIDITrack>();
    for (int32_t delta : {-1, INT32_MIN, 0x10000000, 0x0FFFFFFF, INT32_MAX})
        track->m_arrEvents.push_back(Event(delta, 0xC0, 0x01));
    song.m_arrTracks.push_back(std::move(track));
    CSong again;
    ASSERT_EQ(ReadSong(WriteSong(song), again).code, kLoadHeaderOk);
    ASSERT_EQ(again.m_arrTracks.size(), 1u);
    EXPECT_EQ(again.m_arrTracks[0]->m_arrEvents, song.m_arrTracks[0]->m_arrEvents);
}

// A canonical file: every length matches, every quantity in its shortest form, no
// running status. Format 1, two tracks, division 480.
const Bytes kGolden = {
    'M',
    'T',
    'h',
    'd',
    0x00,
    0x00,
    0x00,
    0x06,
    0x00,
    0x01,
    0x00,
    0x02,
    0x01,
    0xE0,
    // track 1: tempo, time signature, key signature, track name, end of track
    'M',
    'T',
    'r',
    'k',
    0x00,
    0x00,
    0x00,
    0x26,
    0x00,
    0xFF,
    0x51,
    0x03,
    0x07,
    0xA1,
    0x20,
    0x00,
    0xFF,
    0x58,
    0x04,
    0x04,
    0x02,
    0x18,
    0x08,
    0x00,
    0xFF,
    0x59,
    0x02,
    0xFD,
    0x00,
    0x00,
    0xFF,
    0x03,
    0x08,
    'K',
    'o',
    'r',
    'v',
    'a',
    'n',
    'e',
    'l',
    0x83,
    0x60,
    0xFF,
    0x2F,
    0x00,
    // track 2: sysex, program change, control, notes, pitch bend, pressure, F7, end
    'M',
    'T',
    'r',
    'k',
    0x00,
    0x00,
    0x00,
    0x36,
    0x00,
    0xF0,
    0x05,
    0x7E,
    0x7F,
    0x09,
    0x01,
    0xF7,
    0x00,
    0xC0,
    0x05,
    0x00,
    0xB0,
    0x07,
    0x64,
    0x00,
    0x90,
    0x3C,
    0x64,
    0x00,
    0x90,
    0x40,
    0x64,
    0x83,
    0x60,
    0x80,
    0x3C,
    0x40,
    0x00,
    0x80,
    0x40,
    0x40,
    0x81,
    0x80,
    0x00,
    0xE0,
    0x00,
    0x40,
    0x10,
    0xD0,
    0x20,
    0x00,
    0xA0,
    0x3C,
    0x10,
    0x00,
    0xF7,
    0x02,
    0x43,
    0xF7,
    0x00,
    0xFF,
    0x2F,
    0x00,
};

TEST(RoundTrip, CanonicalFileIsWrittenByteForByte)
{
    CSong song;
    ASSERT_EQ(ReadSong(kGolden, song).code, kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 2u);
    EXPECT_EQ(song.m_arrTracks[0]->m_arrEvents.size(), 5u);
    EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents.size(), 12u);
    EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents[0], Event(0, 0xF0, 0x7E, {0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents[7], Event(0x4000, 0xE0, 0x00, {0x40}));
    EXPECT_EQ(WriteSong(song), kGolden);
}

TEST(RoundTrip, RunningStatusIsWrittenOut)
{
    // Running status across a meta and a sysex event, a padded delta and a track length
    // that overstates: the written file gives every event its status byte, the shortest
    // quantities and the true length, and reads back as the same song.
    const Bytes source =
        Header(0, 1, 96) + TrackWithLength(40, {0x00, 0x90, 0x3C, 0x64, 0x80, 0x00, 0x3E, 0x64, 0x00, 0xFF, 0x01, 0x01,
                                                'x',  0x00, 0x40, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x60, 0x3C, 0x00});
    const Bytes expected =
        Header(0, 1, 96) + Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x',
                                  0x00, 0x90, 0x40, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x60, 0x90, 0x3C, 0x00});
    CSong song;
    // The length announces more than there is: the load ends with code 5. Read the
    // exact-length variant for the round trip, after checking that.
    EXPECT_EQ(ReadSong(source, song).code, kLoadUnexpectedEnd);
    Bytes exact = source;
    exact[21] = 23;
    ASSERT_EQ(ReadSong(exact, song).code, kLoadHeaderOk);
    const Bytes written = WriteSong(song);
    EXPECT_EQ(written, expected);
    CSong again;
    ASSERT_EQ(ReadSong(written, again).code, kLoadHeaderOk);
    EXPECT_EQ(again.m_arrTracks[0]->m_arrEvents, song.m_arrTracks[0]->m_arrEvents);
    EXPECT_EQ(again.m_arrTracks[0]->m_lLength, 25);
}

}  // namespace
}  // namespace korvanel::test
