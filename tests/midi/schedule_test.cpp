// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler on a clock the test controls: messages go out at their own times, a
// stop ends the song at once, and the direct song list ends at its {0, 0} entry.
#include "quilmo/schedule.h"

#include <gtest/gtest.h>

#include "interfaces/direct_song.h"
#include "tests/midi/smf_builder.h"

using namespace korvanel::seq;

namespace {

// Jumps to each deadline at once: the whole song runs in no time, on one thread.
class JumpClock final : public Clock {
public:
    int64_t now = 1'000'000;  // an arbitrary start
    std::vector<int64_t> waits;
    int64_t NowUs() override { return now; }
    bool WaitUntil(int64_t deadline, StopSignal& stop) override
    {
        waits.push_back(deadline);
        if (stop.Requested()) return false;
        now = std::max(now, deadline) + lateness;
        return true;
    }
    int64_t lateness = 0;  // how late each wake-up comes
};

struct Recorder final : MessageSink {
    Clock* clock = nullptr;
    int64_t start = 0;
    std::vector<std::pair<int64_t, uint32_t>> sent;
    std::vector<std::vector<uint8_t>> longs;
    std::function<void()> afterSend;
    void Short(uint32_t msg) override
    {
        sent.emplace_back(clock->NowUs() - start, msg);
        if (afterSend) afterSend();
    }
    void Long(const uint8_t* data, size_t size) override { longs.emplace_back(data, data + size); }
};

Sequence SequenceOf(std::vector<std::pair<int64_t, uint32_t>> events)
{
    Sequence s;
    for (auto [t, m] : events) s.events.push_back({t, 0, m, 0, 0});
    return s;
}

}  // namespace

TEST(Schedule, ProcessDueSendsWhatIsDueAndNamesTheNextTime)
{
    const Sequence s = SequenceOf({{0, 0x90}, {1000, 0x91}, {1000, 0x92}, {5000, 0x93}});
    SequenceCursor cursor(s);
    JumpClock clock;
    Recorder sink;
    sink.clock = &clock;
    sink.start = clock.now;
    EXPECT_EQ(ProcessDue(cursor, sink, 0), 1000);
    EXPECT_EQ(ProcessDue(cursor, sink, 999), 1000);
    EXPECT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(ProcessDue(cursor, sink, 4000), 5000);
    EXPECT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(ProcessDue(cursor, sink, 5000), std::nullopt);
    EXPECT_EQ(sink.sent.size(), 4u);
}

TEST(Schedule, DeadlinesAreAbsoluteSoLatenessDoesNotAddUp)
{
    // A thousand messages 10 ms apart, each wake-up 300 us late: every message is
    // 300 us late, the last one too (summed sleeps would make it 300 ms late).
    std::vector<std::pair<int64_t, uint32_t>> events;
    for (int i = 0; i < 1000; ++i) events.emplace_back(i * 10000, 0x90 + (i % 2));
    const Sequence s = SequenceOf(events);
    SequenceCursor cursor(s);
    JumpClock clock;
    clock.lateness = 300;
    Recorder sink;
    sink.clock = &clock;
    sink.start = clock.now;
    StopSignal stop;
    EXPECT_TRUE(RunSong(cursor, sink, clock, stop));
    ASSERT_EQ(sink.sent.size(), 1000u);
    for (size_t i = 1; i < sink.sent.size(); ++i) ASSERT_EQ(sink.sent[i].first, int64_t(i) * 10000 + 300);
    EXPECT_EQ(clock.waits.back(), sink.start + 999 * 10000);
}

TEST(Schedule, StopEndsTheSongBeforeItsNextMessage)
{
    const Sequence s = SequenceOf({{0, 0x90}, {1000, 0x91}, {2000, 0x92}});
    SequenceCursor cursor(s);
    JumpClock clock;
    Recorder sink;
    sink.clock = &clock;
    StopSignal stop;
    sink.afterSend = [&] {
        if (sink.sent.size() == 2) stop.Request();
    };
    EXPECT_FALSE(RunSong(cursor, sink, clock, stop));
    EXPECT_EQ(sink.sent.size(), 2u);
}

TEST(Schedule, SteadyClockWaitIsWokenByStop)
{
    SteadyClock clock;
    StopSignal stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.Request();
    });
    const int64_t start = clock.NowUs();
    EXPECT_FALSE(clock.WaitUntil(start + 60'000'000, stop));  // would be a minute
    EXPECT_LT(clock.NowUs() - start, 10'000'000);
    stopper.join();
    EXPECT_TRUE(SteadyClock().WaitUntil(clock.NowUs() + 1000, *std::make_unique<StopSignal>()));
}

TEST(Schedule, DirectSongRunsInMillisecondsUpToItsEndEntry)
{
    // {0, msg} is a message at time 0, not the end; {0, 0} ends the list.
    static const DirectSongEvent song[] = {{0, 0x703890}, {500, 0x3890}, {500, 0x603290}, {1000, 0x3290},
                                           {0, 0},        {0, 0},        {9999, 0x7F3C90}};
    DirectSongCursor cursor(song);
    JumpClock clock;
    Recorder sink;
    sink.clock = &clock;
    sink.start = clock.now;
    StopSignal stop;
    EXPECT_TRUE(RunSong(cursor, sink, clock, stop));
    EXPECT_EQ(sink.sent, (std::vector<std::pair<int64_t, uint32_t>>{
                             {0, 0x703890}, {500000, 0x3890}, {500000, 0x603290}, {1000000, 0x3290}}));
}

TEST(Schedule, SysexGoesOutWhole)
{
    using namespace smftest;
    const Bytes file = Cat({Header(0, 1, 96), Track(Cat({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                                          {0x00, 0x90, 0x3C, 0x64}, EndOfTrack()}))});
    Sequence s;
    std::string error;
    ASSERT_TRUE(ReadSequence(file.data(), file.size(), s, error));
    SequenceCursor cursor(s);
    JumpClock clock;
    Recorder sink;
    sink.clock = &clock;
    StopSignal stop;
    RunSong(cursor, sink, clock, stop);
    EXPECT_EQ(sink.longs, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
    EXPECT_EQ(sink.sent.size(), 1u);
}
