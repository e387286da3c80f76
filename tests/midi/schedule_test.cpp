// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduling thread on clocks the test controls: messages go out at their own
// times (lateness never adds up), a stop ends the song at once and leaves the device
// neutral, the direct song's list ends at its {0, 0} entry, and the position can be
// read while a burst of messages is being sent.
#include "quilmo/play_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "interfaces/direct_song.h"
#include "quilmo/direct_song_sequence.h"
#include "tests/midi/fake_device.h"
#include "tests/midi/manual_clock.h"
#include "tests/midi/smf_builder.h"

using namespace korvanel::seq;
using miditest::FakeDevice;
using miditest::ManualClock;

namespace {

// Jumps to each deadline at once: the whole song runs in no time.
class JumpClock final : public Clock {
public:
    int64_t now = 1'000'000;  // an arbitrary start
    std::vector<int64_t> waits;
    int64_t NowUs() override { return now; }
    bool WaitUntil(int64_t deadline, WakeSignal& wake) override
    {
        waits.push_back(deadline);
        {
            std::lock_guard lock(wake.Mutex());
            if (std::exchange(wake.PendingLocked(), false)) return false;
        }
        if (deadline == kNever) return false;
        now = std::max(now, deadline) + lateness;
        return true;
    }
    int64_t lateness = 0;  // how late each wake-up comes
};

struct Recorder final : MessageSink {
    explicit Recorder(Clock& c) : clock(c), start(c.NowUs()) {}
    Clock& clock;
    int64_t start;
    std::vector<std::pair<int64_t, uint32_t>> sent;
    std::vector<std::vector<uint8_t>> longs;
    void Short(uint32_t msg, int64_t) override { sent.emplace_back(clock.NowUs() - start, msg); }
    void Long(const uint8_t* data, size_t size, int64_t) override { longs.emplace_back(data, data + size); }
};

Sequence SequenceOf(std::vector<std::pair<int64_t, uint32_t>> events, int64_t endUs)
{
    Sequence s;
    for (auto [t, m] : events) s.events.push_back({t, 0, m, 0, 0});
    s.endUs = endUs;
    return s;
}

// Runs the thread until the song is over by itself; returns how it ended.
PlayThread::Outcome PlayToTheEnd(PlayThread& thread)
{
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<PlayThread::Outcome> outcome;
    thread.Run(
        [&](PlayThread::Outcome o) {
            std::lock_guard lock(mutex);
            outcome = o;
            cv.notify_all();
        },
        false);
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return outcome.has_value(); });
    }
    thread.Stop();
    return *outcome;
}

const std::vector<uint32_t> kNeutralChannel1 = {0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0};

}  // namespace

TEST(PlayThread, DeadlinesAreAbsoluteSoLatenessDoesNotAddUp)
{
    // A thousand messages 10 ms apart, each wake-up 300 us late: every message is
    // 300 us late, the last one too (summed sleeps would make it 300 ms late).
    std::vector<std::pair<int64_t, uint32_t>> events;
    for (int i = 0; i < 1000; ++i) events.emplace_back(i * 10000, 0x90 + (i % 2));
    const Sequence s = SequenceOf(events, 999 * 10000);
    JumpClock clock;
    clock.lateness = 300;
    Recorder sink(clock);
    Scheduler scheduler(s, sink);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    EXPECT_EQ(PlayToTheEnd(thread), PlayThread::Outcome::Ended);
    ASSERT_GE(sink.sent.size(), 1000u);
    for (size_t i = 1; i < 1000; ++i) ASSERT_EQ(sink.sent[i].first, int64_t(i) * 10000 + 300);
    EXPECT_EQ(clock.waits.back(), sink.start + 999 * 10000);
}

TEST(PlayThread, StopEndsTheSongAtOnceAndLeavesItsChannelsNeutral)
{
    // On the hand-driven clock: the note plays, its note-off at 1 ms plays, then a stop
    // comes before the note at 2 ms.
    const Sequence s = SequenceOf({{0, 0x643C90}, {1000, 0x003C80}, {2000, 0x643E90}}, 3000);
    ManualClock clock;
    FakeDevice device(clock, 0);
    Scheduler scheduler(s, device);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    std::optional<PlayThread::Outcome> outcome;
    thread.Run([&](PlayThread::Outcome o) { outcome = o; }, false);
    ASSERT_TRUE(clock.WaitIdle());
    EXPECT_EQ(device.PlayedShorts(), (std::vector<uint32_t>{0x643C90}));
    EXPECT_EQ(clock.Deadlines().back(), clock.NowUs() + 1000) << "waits for the next message's time";
    clock.Advance(1500);
    ASSERT_TRUE(clock.WaitIdle());
    thread.Stop();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, PlayThread::Outcome::Stopped);
    std::vector<uint32_t> want = {0x643C90, 0x003C80};
    want.insert(want.end(), kNeutralChannel1.begin(), kNeutralChannel1.end());
    EXPECT_EQ(device.PlayedShorts(), want);
    EXPECT_TRUE(thread.Published().PositionUs(clock.NowUs()) == 1500);
}

TEST(PlayThread, SteadyClockWaitIsWokenByANotification)
{
    SteadyClock clock;
    WakeSignal wake;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.Notify();
    });
    const int64_t start = clock.NowUs();
    EXPECT_FALSE(clock.WaitUntil(start + 60'000'000, wake));  // would be a minute
    EXPECT_LT(clock.NowUs() - start, 10'000'000);
    waker.join();
    wake.Notify();  // given before the wait: the wait returns at once
    EXPECT_FALSE(clock.WaitUntil(kNever, wake));
    EXPECT_TRUE(clock.WaitUntil(clock.NowUs() + 1000, wake));
}

TEST(PlayThread, DirectSongRunsInMillisecondsUpToItsEndEntryAndEndsNeutral)
{
    // {0, msg} is a message at time 0, not the end; {0, 0} ends the list.
    static const DirectSongEvent song[] = {{0, 0x703890}, {500, 0x3890}, {500, 0x603290}, {1000, 0x3290},
                                           {0, 0},        {0, 0},        {9999, 0x7F3C90}};
    const Sequence s = SequenceOfDirectSong(song);
    JumpClock clock;
    Recorder sink(clock);
    Scheduler scheduler(s, sink);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    EXPECT_EQ(PlayToTheEnd(thread), PlayThread::Outcome::Ended);
    std::vector<std::pair<int64_t, uint32_t>> want = {
        {0, 0x703890}, {500000, 0x3890}, {500000, 0x603290}, {1000000, 0x3290}};
    for (uint32_t m : kNeutralChannel1) want.emplace_back(1000000, m);
    EXPECT_EQ(sink.sent, want);
}

TEST(PlayThread, ACloseInTheDirectSongsEarlyWindowReleasesItsNote)
{
    // The rhythm machine's shape on a device with a 10 ms lead: at 495 ms the note-off
    // due at 500 ms and the next beat have gone ahead when the close comes. They are
    // dropped, and the note that sounds is released.
    static const DirectSongEvent song[] = {{0, 0x703890}, {500, 0x3890}, {500, 0x603290}, {1000, 0x3290}, {0, 0}};
    const Sequence s = SequenceOfDirectSong(song);
    ManualClock clock;
    FakeDevice device(clock, 10'000, 3'000);
    Scheduler scheduler(s, device);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    thread.Run(nullptr, false);
    ASSERT_TRUE(clock.WaitIdle());
    clock.Advance(495'000);
    ASSERT_TRUE(clock.WaitIdle());
    EXPECT_EQ(device.Queued(), 3u) << "the first beat, and the note-off and the next beat gone ahead";
    thread.Stop();
    device.PlayAll();
    std::vector<uint32_t> want = {0x703890, 0x003880};
    want.insert(want.end(), kNeutralChannel1.begin(), kNeutralChannel1.end());
    EXPECT_EQ(device.PlayedShorts(), want);
    EXPECT_EQ(device.dropped, (std::vector<uint32_t>{0x3890, 0x603290}));
}

TEST(PlayThread, ThePositionIsReadWhileABurstIsBeingSent)
{
    // The device holds the scheduling thread inside a send (a burst under its lock);
    // the position is read meanwhile. Were the poll behind that lock, the send would
    // only go on when its guard time ran out.
    std::vector<std::pair<int64_t, uint32_t>> burst;
    for (unsigned k = 0; k < 64; ++k) burst.emplace_back(0, 0x640090u | k << 8);
    const Sequence s = SequenceOf(burst, 1000);
    ManualClock clock;
    FakeDevice device(clock, 0);
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false, released = false, timedOut = false;
    device.onShort = [&](uint32_t msg) {
        if (msg != 0x640090u) return;
        std::unique_lock lock(mutex);
        inside = true;
        cv.notify_all();
        timedOut = !cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    };
    Scheduler scheduler(s, device);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    thread.Run(nullptr, false);
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return inside; });
    }
    const Timeline timeline = thread.Published();
    EXPECT_FALSE(timeline.paused);
    EXPECT_EQ(timeline.PositionUs(clock.NowUs()), 0);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(clock.WaitIdle());
    thread.Stop();
    EXPECT_FALSE(timedOut) << "the position waited for the burst";
    EXPECT_EQ(device.PlayedShorts().size(), 64u + 64u + 5u) << "the burst, then its notes released at the end";
}

TEST(PlayThread, SysexGoesOutWhole)
{
    using namespace smftest;
    const Bytes file =
        Cat({Header(0, 1, 96),
             Track(Cat({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0x00, 0x90, 0x3C, 0x64}, EndOfTrack()}))});
    Sequence s;
    std::string error;
    ASSERT_TRUE(ReadSequence(file.data(), file.size(), s, error));
    JumpClock clock;
    Recorder sink(clock);
    Scheduler scheduler(s, sink);
    scheduler.Start(0, clock.NowUs());
    PlayThread thread(scheduler, clock);
    PlayToTheEnd(thread);
    EXPECT_EQ(sink.longs, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
    EXPECT_EQ(sink.sent.front().second, 0x643C90u);
}
