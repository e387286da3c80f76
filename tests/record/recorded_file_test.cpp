// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded song as it is written to disk and read back.
#include <gtest/gtest.h>

#include <vector>

#include "document/smf.h"
#include "record/recorder.h"

namespace {

uint32_t Pack(uint8_t status, uint8_t d1, uint8_t d2)
{
    return status | (d1 << 8) | (d2 << 16);
}

TEST(RecordedFile, BytesOfASongWithAProgramChangeAndANote)
{
    korvanel::Recorder recorder;
    recorder.Start();
    recorder.Receive(400, Pack(0xC2, 0x05, 0x00));
    recorder.Receive(650, Pack(0x92, 0x3C, 0x64));
    recorder.Receive(650 + 200, Pack(0x92, 0x3C, 0x00));
    CSong song;
    korvanel::SetRecordedHeader(song);
    song.m_arrTracks.push_back(recorder.Finish());

    const std::vector<uint8_t> events = {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // time signature
        0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,              // key signature
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0xA0, 0x00,        // tempo: 1 tick = 1 ms
        0x83, 0x10, 0xC2, 0x05,                          // 400 ms: program change, one data byte
        0x81, 0x7A, 0x92, 0x3C, 0x64,                    // 250 ms later: note on
        0x81, 0x48, 0x82, 0x3C, 0x00,                    // 200 ms later: velocity 0 stored as note off
        0x01, 0xFF, 0x2F, 0x00,                          // end of track at delta 1
    };
    std::vector<uint8_t> expected = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                     1,   0x04, 0x00, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(events.size())};
    expected.insert(expected.end(), events.begin(), events.end());

    const auto bytes = korvanel::WriteSong(song);
    EXPECT_EQ(bytes, expected);

    CSong back;
    ASSERT_EQ(korvanel::ReadSong(bytes, back).code, korvanel::kLoadHeaderOk);
    EXPECT_EQ(back.m_wFormat, 0);
    EXPECT_EQ(back.m_wTrackCount, 1);
    EXPECT_EQ(back.m_wDivision, 1024);
    ASSERT_EQ(back.m_arrTracks.size(), 1u);
    EXPECT_EQ(back.m_arrTracks[0]->m_arrEvents, song.m_arrTracks[0]->m_arrEvents);
}

// Waltz at tempo 100, the click's count-in bar from clock 10.02 s: tick 0 is 1.8 s
// later. The input's 0 is clock 10 s.
korvanel::TakeBars WaltzAt100()
{
    korvanel::TakeBars bars;
    bars.usPerQuarter = 600'000;
    bars.beatsPerBar = 3;
    bars.inputStartClockUs = 10'000'000;
    bars.tickZeroClockUs = 10'020'000 + 3 * 600'000;
    return bars;
}

TEST(RecordedFile, TakeInBarsHoldsTheClicksTempoMeterAndBeats)
{
    korvanel::Recorder recorder;
    recorder.Start(WaltzAt100());
    recorder.Receive(1500, Pack(0x99, 0x24, 0x50));         // during the count-in: tick 0
    recorder.Receive(2420, Pack(0x90, 0x3C, 0x64));         // beat 1: tick 480
    recorder.Receive(2420 + 300, Pack(0x90, 0x3C, 0x00));   // half a beat later: tick 720
    recorder.Receive(2420 + 1200, Pack(0x90, 0x40, 0x64));  // beat 3: tick 1440
    CSong song;
    korvanel::SetBarsHeader(song);
    song.m_arrTracks.push_back(recorder.Finish());

    const std::vector<uint8_t> events = {
        0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,  // time signature 3/4
        0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,              // key signature
        0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,        // tempo 600,000 µs a quarter
        0x00, 0x99, 0x24, 0x50,                          // the count-in's note, at tick 0
        0x83, 0x60, 0x90, 0x3C, 0x64,                    // tick 480
        0x81, 0x70, 0x80, 0x3C, 0x00,                    // tick 720
        0x85, 0x50, 0x90, 0x40, 0x64,                    // tick 1440
        0x01, 0xFF, 0x2F, 0x00,
    };
    std::vector<uint8_t> expected = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                     1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(events.size())};
    expected.insert(expected.end(), events.begin(), events.end());
    EXPECT_EQ(korvanel::WriteSong(song), expected);
}

TEST(TakeBars, TicksOfInputTimes)
{
    const korvanel::TakeBars bars = WaltzAt100();
    const struct {
        uint32_t ms;
        uint32_t tick;
    } rows[] = {
        {0, 0},                           // before the count-in
        {1819, 0},                        // just before tick 0: kept there
        {1820, 0},                        // the first beat after the count-in
        {1821, 1},                        // 1 ms after it: 0.8 of a tick
        {2420, 480},                      // beat 1
        {2419, 479},                      // rounded to the nearest (479.2)
        {2420 + 600 * 3, 480 * 4},        // the second bar's second beat
        {1820 + 600 * 1000, 480 * 1000},  // beat 1000: nothing adds up over a long take
    };
    for (const auto& row : rows) EXPECT_EQ(bars.TickOf(row.ms), row.tick) << row.ms << " ms";
}

// The take's time, as the time pane shows it: in bars its ticks through the click's
// tempo, without the click a millisecond a tick.
TEST(TakeBars, TheTakesTimeIsItsTicksThroughTheClicksTempo)
{
    korvanel::Recorder recorder;
    recorder.Start(WaltzAt100());
    EXPECT_EQ(recorder.PrevTimeUs(), 0);
    recorder.Receive(2420 + 1200, Pack(0x90, 0x40, 0x64));  // tick 1440: beat 3
    EXPECT_EQ(recorder.PrevTime(), 1440u);
    EXPECT_EQ(recorder.PrevTimeUs(), 1'800'000);
    recorder.Receive(1820 + 600 * 100'000, Pack(0x80, 0x40, 0x00));  // beat 100,000
    EXPECT_EQ(recorder.PrevTimeUs(), int64_t{600'000} * 100'000);
    recorder.Start();
    recorder.Receive(1820, Pack(0x90, 0x3C, 0x64));
    EXPECT_EQ(recorder.PrevTimeUs(), 1'820'000);
}

// During the count-in: what is still held, or in force, at the first beat is kept at
// tick 0; a note begun and ended there would have no length, and goes.
TEST(TakeBars, ANoteWhollyInTheCountInGoesAndAHeldOneStays)
{
    korvanel::Recorder recorder;
    recorder.Start(WaltzAt100());
    recorder.Receive(300, Pack(0xB0, 0x40, 0x7F));         // pedal down: kept
    recorder.Receive(400, Pack(0x90, 0x3C, 0x64));         // C: held across the first beat
    recorder.Receive(500, Pack(0x90, 0x40, 0x64));         // E: begins and ends in the count-in
    recorder.Receive(600, Pack(0x90, 0x40, 0x00));         // (a velocity-0 note on ends it)
    recorder.Receive(700, Pack(0x91, 0x3C, 0x64));         // C on another channel: stays
    recorder.Receive(800, Pack(0x80, 0x43, 0x00));         // a note off of nothing played: kept
    recorder.Receive(1820 + 300, Pack(0x80, 0x3C, 0x00));  // C ends half a beat in
    const auto track = recorder.Finish();
    const std::vector<std::vector<uint8_t>> expected = {
        {0xB0, 0x40, 0x7F}, {0x90, 0x3C, 0x64}, {0x91, 0x3C, 0x64}, {0x80, 0x43, 0x00}, {0x80, 0x3C, 0x00}};
    const std::vector<int32_t> deltas = {0, 0, 0, 0, 240};
    ASSERT_EQ(track->m_arrEvents.size(), 3 + expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const CMIDIEvent& e = track->m_arrEvents[3 + i];
        std::vector<uint8_t> bytes = {e.m_bStatus, e.m_bData1};
        bytes.insert(bytes.end(), e.m_arrData.data(), e.m_arrData.data() + e.m_arrData.size());
        EXPECT_EQ(bytes, expected[i]) << "event " << i;
        EXPECT_EQ(e.m_lDelta, deltas[i]) << "event " << i;
    }
}

TEST(TakeBars, ClickOffKeepsTheTakeInMilliseconds)
{
    // A take in bars, then an ordinary one: the second is as before, 1 tick = 1 ms.
    korvanel::Recorder recorder;
    recorder.Start(WaltzAt100());
    recorder.Receive(2420, Pack(0x90, 60, 100));
    recorder.Finish();
    recorder.Start();
    recorder.Receive(2420, Pack(0x90, 60, 100));
    const auto track = recorder.Finish();
    ASSERT_EQ(track->m_arrEvents.size(), 5u);
    EXPECT_EQ(track->m_arrEvents[2].m_arrData.size(), 3u);  // tempo 0F A0 00
    EXPECT_EQ(track->m_arrEvents[2].m_arrData[0], 0x0F);
    EXPECT_EQ(track->m_arrEvents[3].m_lDelta, 2420);
}

}  // namespace
