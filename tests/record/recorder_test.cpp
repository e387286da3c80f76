// SPDX-License-Identifier: GPL-3.0-or-later
// The pure part of recording: what each received message becomes, the fixed events,
// the end of track, the title while recording.
#include <gtest/gtest.h>

#include <vector>

#include "record/recorder.h"

namespace {

using korvanel::ConvertReceived;
using korvanel::Recorder;

// Packs the three bytes the way ConvertReceived takes them, status in the lowest byte: Pack(0x90,
// 0x3C, 0x64) gives 0x643C90. Bits 24-31 stay zero, so a test that wants them set has to OR them
// in itself.
uint32_t Pack(uint8_t status, uint8_t d1, uint8_t d2)
{
    return status | (d1 << 8) | (d2 << 16);
}

// Builds the event a test expects. The second byte goes in m_bData1 and what follows it in
// m_arrData, so a message with one data byte has an empty rest.
CMIDIEvent Event(int32_t delta, uint8_t status, uint8_t d1, std::vector<uint8_t> rest)
{
    CMIDIEvent e;
    e.m_lDelta = delta;
    e.m_bStatus = status;
    e.m_bData1 = d1;
    e.m_arrData.assign(rest.data(), rest.size());
    return e;
}

// One received message and its two results: what is stored in the track and what is passed on.
// sentD2 is separate from rest because a program change stores nothing after d1, yet its data2 is
// still checked, as 0.
struct ConvertCase {
    const char* name;
    uint32_t message;
    uint8_t status, d1;         // stored and sent
    std::vector<uint8_t> rest;  // stored after d1
    uint8_t sentD2;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConvertCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConvertTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, StoresAndPassesOn)
{
    const auto& c = GetParam();
    // Received at 700 with the previous message at 300, so each case expects a delta of 700 - 300
    // = 400 and 700 as the next previous time.
    const auto r = ConvertReceived(700, c.message, 300);
    EXPECT_EQ(r.event, Event(400, c.status, c.d1, c.rest));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.data1, c.d1);
    EXPECT_EQ(r.data2, c.sentD2);
    EXPECT_EQ(r.prevTime, 700u);
}

// A velocity of 0 changes the status only for a note on, and the channel is kept: 0x93 becomes
// 0x83, while poly pressure 0xA0 with a 0 stays as it is. The names become parts of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, ConvertTest,
    testing::Values(ConvertCase{"NoteOn", Pack(0x90, 0x3C, 0x64), 0x90, 0x3C, {0x64}, 0x64},
                    ConvertCase{"NoteOnVelocity0IsNoteOff", Pack(0x93, 0x3C, 0x00), 0x83, 0x3C, {0x00}, 0x00},
                    ConvertCase{"NoteOffKept", Pack(0x8F, 0x40, 0x20), 0x8F, 0x40, {0x20}, 0x20},
                    ConvertCase{"ControlChange", Pack(0xB0, 0x40, 0x7F), 0xB0, 0x40, {0x7F}, 0x7F},
                    ConvertCase{"ProgramChangeOneByte", Pack(0xC2, 0x05, 0x00), 0xC2, 0x05, {}, 0x00},
                    ConvertCase{"ChannelPressureOneByte", Pack(0xD1, 0x40, 0x00), 0xD1, 0x40, {}, 0x00},
                    ConvertCase{"PitchBend", Pack(0xE0, 0x00, 0x40), 0xE0, 0x00, {0x40}, 0x40},
                    ConvertCase{"PolyPressureVelocity0Kept", Pack(0xA0, 0x3C, 0x00), 0xA0, 0x3C, {0x00}, 0x00},
                    ConvertCase{"SystemMessageThreeBytes", Pack(0xF2, 0x10, 0x20), 0xF2, 0x10, {0x20}, 0x20},
                    // Bits 24-31 are not part of the message.
                    ConvertCase{"HighByteIgnored", 0xAB000000u | Pack(0x90, 0x3C, 0x00), 0x80, 0x3C, {0x00}, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Convert, DeltasCountFromThePreviousTimeStamp)
{
    const auto first = ConvertReceived(400, Pack(0x90, 60, 100), 0);
    // ConvertReceived is handed the previous time by its caller, so the first result's prevTime
    // goes into the second call: 650 - 400 = 250.
    const auto second = ConvertReceived(650, Pack(0x80, 60, 0), first.prevTime);
    EXPECT_EQ(first.event.m_lDelta, 400);
    EXPECT_EQ(second.event.m_lDelta, 250);
    EXPECT_EQ(second.prevTime, 650u);
}

TEST(Convert, EarlierTimeStampGivesDeltaZeroAndKeepsTheSongTime)
{
    // The stamp 100 lies before 500, and an unsigned subtraction would wrap to a huge gap. As
    // prevTime stays at 500, a next message at 600 would get a delta of 100, not 500.
    const auto r = ConvertReceived(100, Pack(0x90, 60, 100), 500);
    EXPECT_EQ(r.event.m_lDelta, 0);
    EXPECT_EQ(r.prevTime, 500u);
}

// Found by fuzzing: a pause of more than 2^31 ms gave a negative delta, and one of
// more than 0x0FFFFFFF ms a delta no file can hold, so the saved take did not load.
TEST(Convert, PauseLongerThanAFileHoldsIsTheLongestDelta)
{
    // 0x0FFFFFFF is the most a four-byte variable-length number holds, and 0x80000000 is the first
    // gap that does not fit an int32_t. Starting from 100, even the largest gap gives a stamp of
    // 0xFFFFFF64, still short of wrapping.
    for (const uint32_t gap : {0x0FFFFFFFu, 0x10000000u, 0x80000000u, 0xFFFFFF00u}) {
        const auto r = ConvertReceived(100 + gap, Pack(0x90, 60, 100), 100);
        EXPECT_EQ(r.event.m_lDelta, int32_t(korvanel::kMaxRecordedDelta)) << gap;
        EXPECT_EQ(r.prevTime, 100 + gap) << "the song goes on from the new time stamp";
    }
}

TEST(Title, ShowsTimeAndBytesAsReceived)
{
    EXPECT_EQ(korvanel::RecordingTitle(532, Pack(0x90, 0x3C, 0x64)), "録音中 532 ms - 90 3c 64");
    // The title shows the note on as it came, not the stored note off; no leading zeros.
    EXPECT_EQ(korvanel::RecordingTitle(0, Pack(0x91, 0x05, 0x00)), "録音中 0 ms - 91 5 0");
    // The largest 32-bit time must print as unsigned; taken as signed it would read -1.
    EXPECT_EQ(korvanel::RecordingTitle(4294967295u, Pack(0xFF, 0xFF, 0xFF)), "録音中 4294967295 ms - ff ff ff");
}

TEST(FixedEvents, BytesSplitIntoStatusSecondByteAndRest)
{
    const auto& fixed = korvanel::kRecordedFixedEvents;
    EXPECT_EQ(korvanel::MakeFixedEvent(fixed[0].bytes, fixed[0].count), Event(0, 0xFF, 0x58, {0x04, 0x02, 0x18, 0x08}));
    EXPECT_EQ(korvanel::MakeFixedEvent(fixed[1].bytes, fixed[1].count), Event(0, 0xFF, 0x59, {0x00, 0x00}));
    // 1,024,000 us per quarter at division 1024: one tick is one millisecond.
    EXPECT_EQ(korvanel::MakeFixedEvent(fixed[2].bytes, fixed[2].count), Event(0, 0xFF, 0x51, {0x0F, 0xA0, 0x00}));
    // With a single byte there is no second one to read: m_bData1 is then 0 and the rest is empty.
    const uint8_t one[] = {0xF6};
    EXPECT_EQ(korvanel::MakeFixedEvent(one, 1), Event(0, 0xF6, 0x00, {}));
}

TEST(Recorder, ThreeNotesGiveFixedEventsNotesAndEndOfTrack)
{
    Recorder recorder;
    recorder.Start();
    // The gaps between these times are the deltas expected below: 400, 250, 350, 200, 300 and 1.
    // The releases at 650 and 1501 come as note ons with velocity 0 and the one at 1200 as a true
    // note off; all three must be stored as 0x80.
    const uint32_t times[] = {400, 650, 1000, 1200, 1500, 1501};
    const uint32_t messages[] = {Pack(0x90, 60, 100), Pack(0x90, 60, 0),  Pack(0x90, 64, 90),
                                 Pack(0x80, 64, 0),   Pack(0x90, 67, 80), Pack(0x90, 67, 0)};
    for (int i = 0; i < 6; ++i) recorder.Receive(times[i], messages[i]);
    const auto track = recorder.Finish();
    ASSERT_TRUE(track);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(track->m_lLength, 0);
    const std::vector<CMIDIEvent> expected = {
        Event(0, 0xFF, 0x58, {0x04, 0x02, 0x18, 0x08}),
        Event(0, 0xFF, 0x59, {0x00, 0x00}),
        Event(0, 0xFF, 0x51, {0x0F, 0xA0, 0x00}),
        Event(400, 0x90, 60, {100}),
        Event(250, 0x80, 60, {0}),
        Event(350, 0x90, 64, {90}),
        Event(200, 0x80, 64, {0}),
        Event(300, 0x90, 67, {80}),
        Event(1, 0x80, 67, {0}),
        Event(1, 0xFF, 0x2F, {}),
    };
    EXPECT_EQ(track->m_arrEvents, expected);
}

TEST(Recorder, NothingReceivedGivesFixedEventsAndEndOfTrack)
{
    Recorder recorder;
    recorder.Start();
    // Start itself puts the fixed events in the track, before any message arrives; Finish then
    // adds the end of track, which makes four.
    EXPECT_EQ(recorder.EventCount(), 3u);
    const auto track = recorder.Finish();
    ASSERT_TRUE(track);
    ASSERT_EQ(track->m_arrEvents.size(), 4u);
    EXPECT_EQ(track->m_arrEvents.back(), korvanel::MakeRecordedEndOfTrack());
}

TEST(Recorder, NothingIsStoredOrHandedOverWhenNotRecording)
{
    Recorder recorder;
    recorder.Receive(10, Pack(0x90, 60, 100));
    EXPECT_EQ(recorder.EventCount(), 0u);
    EXPECT_EQ(recorder.Finish(), nullptr);
    // A second recording starts over: fresh track, deltas from 0 again.
    recorder.Start();
    // The late stamp of 5000 makes the restart visible: had it survived into the next take, the
    // message at 30 would count as earlier and get a delta of 0 instead of 30.
    recorder.Receive(5000, Pack(0x90, 60, 100));
    recorder.Finish();
    recorder.Start();
    recorder.Receive(30, Pack(0x90, 60, 100));
    const auto track = recorder.Finish();
    // Three fixed events, one note and the end of track. The note of the first take is not among
    // them, and index 3 is the first received message.
    ASSERT_EQ(track->m_arrEvents.size(), 5u);
    EXPECT_EQ(track->m_arrEvents[3].m_lDelta, 30);
}

TEST(Header, RecordedSongIsFormat0OneTrackDivision1024)
{
    CSong song;
    korvanel::SetRecordedHeader(song);
    EXPECT_EQ(song.m_wFormat, 0);
    EXPECT_EQ(song.m_wTrackCount, 1);
    EXPECT_EQ(song.m_wDivision, 1024);
}

}  // namespace
