// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler on a clock the test advances: positions in ms and ticks across tempo
// changes, pause and resume, start points that chase the channel state.
#include "quilmo/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/midi/smf_builder.h"

using namespace smftest;
using korvanel::seq::MessageSink;
using korvanel::seq::ReadSequence;
using korvanel::seq::Scheduler;
using korvanel::seq::Sequence;

namespace {

struct Recorder : MessageSink {
    std::vector<uint32_t> shorts;
    std::vector<Bytes> longs;
    void Short(uint32_t msg, int64_t) override { shorts.push_back(msg); }
    void Long(const uint8_t* data, size_t size, int64_t) override { longs.emplace_back(data, data + size); }
    std::vector<uint32_t> Take() { return std::exchange(shorts, {}); }
};

Sequence Read(const Bytes& bytes)
{
    Sequence s;
    std::string error;
    EXPECT_TRUE(ReadSequence(bytes.data(), bytes.size(), s, error)) << error;
    return s;
}

Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    return Cat({Vlq(delta), Bytes(bytes)});
}

// 480 ticks a quarter: one quarter at 120 bpm (500 ms), then 60 bpm (1000 ms a quarter).
Sequence TwoTempoSong()
{
    return Read(Cat(
        {Header(0, 1, 480), Track(Cat({Ev(0, {0x90, 0x3C, 0x64}), Tempo(480, 1000000), Ev(0, {0x90, 0x40, 0x64}),
                                       Ev(480, {0x80, 0x3C, 0x00}), Ev(0, {0x80, 0x40, 0x00}), EndOfTrack(480)}))}));
}

}  // namespace

TEST(Scheduler, PositionInMsAndTicksAcrossATempoChange)
{
    const Sequence song = TwoTempoSong();
    Recorder sink;
    Scheduler t(song, sink);
    const int64_t base = 7'000'000;  // the clock's origin is arbitrary
    t.Start(0, base);
    struct Row {
        int64_t atUs;
        int64_t songUs;
        uint64_t tick;
    } rows[] = {
        {0, 0, 0},
        {250'000, 250'000, 240},      // 120 bpm: 480 ticks in 500 ms
        {500'000, 500'000, 480},      // the change
        {1'000'000, 1'000'000, 720},  // 60 bpm: 240 ticks in 500 ms
        {2'500'000, 2'500'000, 1440},
        {9'000'000, 2'500'000, 1440},  // past the end: the end
    };
    for (const Row& r : rows) {
        t.Process(base + r.atUs);
        EXPECT_EQ(t.PositionUs(base + r.atUs), r.songUs) << r.atUs;
        EXPECT_EQ(t.PositionTick(base + r.atUs), r.tick) << r.atUs;
    }
    EXPECT_TRUE(t.Ended());
}

TEST(Scheduler, ProcessSendsAtTheirTimesAndWaitsForTheEndOfTrack)
{
    const Sequence song = TwoTempoSong();
    Recorder sink;
    Scheduler t(song, sink);
    t.Start(0, 0);
    EXPECT_EQ(t.Process(0), 500'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x643C90}));
    EXPECT_EQ(t.Process(499'999), 500'000);
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(t.Process(500'000), 1'500'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x644090}));
    EXPECT_EQ(t.Process(1'500'000), 2'500'000);  // nothing left but the end of track
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x003C80, 0x004080}));
    EXPECT_FALSE(t.Ended());
    EXPECT_EQ(t.Process(2'500'000), std::nullopt);
    EXPECT_TRUE(t.Ended());
}

TEST(Scheduler, PauseSilencesAndResumeKeepsTheTick)
{
    const Sequence song = Read(
        Cat({Header(0, 1, 480), Track(Cat({Ev(0, {0xB0, 0x40, 0x7F}),  // sustain pedal down
                                           Ev(0, {0x90, 0x3C, 0x64}), Tempo(480, 1000000), Ev(0, {0x91, 0x43, 0x50}),
                                           Ev(480, {0x80, 0x3C, 0x00}), Ev(0, {0x81, 0x43, 0x00}), EndOfTrack()}))}));
    Recorder sink;
    Scheduler t(song, sink);
    t.Start(0, 0);
    t.Process(750'000);  // a quarter of a quarter into the 60 bpm part: tick 600
    sink.Take();
    t.Pause(750'000);
    EXPECT_TRUE(t.Paused());
    // Both notes released, and each channel left neutral: pedals up, bend centred,
    // controllers reset.
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x003C80, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0, 0x004381,
                                                  0x0040B1, 0x0042B1, 0x0043B1, 0x4000E1, 0x0079B1}));
    // Time passes while paused: the position holds, nothing is sent.
    EXPECT_EQ(t.Process(5'000'000), std::nullopt);
    EXPECT_EQ(t.PositionTick(5'000'000), 600u);
    EXPECT_EQ(t.PositionUs(5'000'000), 750'000);
    EXPECT_TRUE(sink.Take().empty());
    // Resume: the pedal again, then on at the same tick and at 60 bpm.
    t.Resume(5'000'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x7F40B0}));
    EXPECT_EQ(t.PositionTick(5'250'000), 600u + 120u);
    EXPECT_EQ(t.Process(5'000'000), 5'750'000);  // the note offs at tick 960 = 1.5 s song time
}

TEST(Scheduler, StartPointChasesControllersProgramsAndBends)
{
    // Channel 1 (0) and channel 3 (2), all before tick 960 (1 s); start at 1 s.
    const Bytes track =
        Cat({Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),     // GM on
             Ev(0, {0xB0, 0x07, 0x64}),                             // volume 100
             Ev(0, {0xC0, 0x05}),                                   // program 5
             Ev(0, {0xB0, 0x00, 0x01}),                             // bank 1 (after the program in the file)
             Ev(10, {0xB0, 0x07, 0x50}),                            // volume 80: the later value holds
             Ev(0, {0xE0, 0x00, 0x50}),                             // bend
             Ev(0, {0x92, 0x3C, 0x64}),                             // a note before the start: not chased
             Ev(0, {0xB2, 0x0A, 0x20}),                             // pan on channel 3
             Ev(0, {0xE2, 0x10, 0x30}), Ev(0, {0xB2, 0x79, 0x00}),  // reset all controllers: pan and bend go
             Ev(0, {0xC2, 0x07}), Ev(940, {0x90, 0x40, 0x64}),      // tick 950
             Ev(10, {0x91, 0x41, 0x64}),                            // tick 960: exactly at the start, played
             EndOfTrack(480)});
    const Sequence song = Read(Cat({Header(0, 1, 480), Track(track)}));
    struct Case {
        const char* what;
        int64_t startUs;
        std::vector<uint32_t> chased;
        size_t sysex;
        uint32_t first;  // first message played after the chase
    } cases[] = {
        {"from the start nothing is chased", 0, {}, 0, 0x070007B0},
        {"at 1 s: bank, program, controllers, bend; nothing of the reset channel but its program",
         1'000'000,
         {0x0100B0, 0x05C0, 0x5007B0, 0x5000E0, 0x07C2},
         1,
         0x644191},
        {"just after the start events: the same state",
         15'000,
         {0x0100B0, 0x05C0, 0x5007B0, 0x5000E0, 0x07C2},
         1,
         0x644090},
    };
    for (const Case& c : cases) {
        Recorder sink;
        Scheduler t(song, sink);
        t.Start(c.startUs, 0);
        EXPECT_EQ(sink.Take(), c.chased) << c.what;
        EXPECT_EQ(sink.longs.size(), c.sysex) << c.what;
        EXPECT_EQ(t.PositionUs(0), c.startUs) << c.what;
        const std::optional<int64_t> next = t.Process(0);
        if (c.startUs == 0) {
            ASSERT_FALSE(sink.longs.empty()) << c.what;  // the sysex plays at tick 0
            ASSERT_GE(sink.shorts.size(), 1u);
            EXPECT_EQ(sink.shorts[0], 0x6407B0u) << c.what;
        } else {
            if (sink.shorts.empty()) {  // the next message is due later
                ASSERT_TRUE(next) << c.what;
                t.Process(*next);
            }
            ASSERT_EQ(sink.shorts.size(), 1u) << c.what;
            EXPECT_EQ(sink.shorts[0], c.first) << c.what;
        }
    }
}

TEST(Scheduler, SeekReleasesNotesAndPlaysOnFromThere)
{
    const Sequence song = TwoTempoSong();
    Recorder sink;
    Scheduler t(song, sink);
    t.Start(0, 0);
    t.Process(100'000);
    sink.Take();
    t.Seek(1'600'000, 100'000);  // after both note offs
    // The note that sounded released, the channel left neutral before the new point.
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x003C80, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0}));
    EXPECT_EQ(t.PositionUs(100'000), 1'600'000);
    EXPECT_EQ(t.Process(100'000), 100'000 + 900'000);  // only the end of track is left
    t.Pause(200'000);
    t.Seek(0, 300'000);  // a paused song stays paused at the new point
    EXPECT_TRUE(t.Paused());
    EXPECT_EQ(t.PositionUs(900'000), 0);
    t.Resume(1'000'000);
    EXPECT_EQ(t.Process(1'000'000), 1'500'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x643C90}));
}

TEST(Scheduler, APauseBeforeANoteOffSentAheadStillReleasesTheNote)
{
    // A device that takes messages 10 ms early (JACK): the note-off due at 10.4 ms has
    // gone to it when the pause comes at 5 ms, and is taken back.
    struct Ahead : Recorder {
        int dropped = 0;
        int64_t LeadUs() const override { return 10'000; }
        int64_t DropPending() override
        {
            ++dropped;
            return 5'000;  // what was due before the pause has played
        }
    };
    const Sequence song =
        Read(Cat({Header(0, 1, 96),
                  Track(Cat({Ev(0, {0x90, 0x3C, 0x64}), Ev(2, {0x80, 0x3C, 0x00}),  // 2 ticks at 120 bpm: 10.4 ms
                             EndOfTrack(96)}))}));
    Ahead sink;
    Scheduler t(song, sink);
    t.Start(0, 0);
    t.Process(5'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x643C90, 0x003C80}));
    t.Pause(5'000);
    EXPECT_EQ(sink.dropped, 1);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x003C80, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0}))
        << "the note still sounding is released";
    t.Resume(1'000'000);
    t.Process(1'000'000);
    EXPECT_EQ(sink.Take(), (std::vector<uint32_t>{0x003C80})) << "the note-off taken back goes again";
}
