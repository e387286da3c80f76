// SPDX-License-Identifier: GPL-3.0-or-later
// Practice playback on a clock the test advances, to a device that takes messages
// 10 ms early and has always committed the next 3 ms: a loop whose seam goes ahead in
// time (no gap, no doubled note, the state at its start chased each pass), a slower
// tempo, mute and solo that take effect at once and release exactly the silent track's
// notes, and the panic list.
#include "quilmo/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/midi/fake_device.h"
#include "tests/midi/manual_clock.h"

using namespace korvanel::seq;
using miditest::FakeDevice;
using miditest::ManualClock;
using miditest::PlayedMessage;

namespace {

constexpr int64_t kMs = 1000;
constexpr int64_t kOrigin = 1'000'000;
constexpr int64_t kLead = 10 * kMs, kCommitted = 3 * kMs;

struct Ev {
    int64_t ms;
    uint32_t msg;
    uint16_t track = 0;
};

Sequence Song(const std::vector<Ev>& events, int64_t endMs)
{
    Sequence s;
    for (const Ev& e : events) s.events.push_back({e.ms * kMs, 0, e.msg, 0, 0, e.track});
    s.endUs = endMs * kMs;
    return s;
}

class Playing {
public:
    explicit Playing(Sequence s) : song(std::move(s)), device(clock, kLead, kCommitted), scheduler(song, device) {}
    // Runs the scheduler as its thread would, up to clock time t from the start.
    void To(int64_t t)
    {
        const int64_t until = kOrigin + t;
        for (;;) {
            const std::optional<int64_t> next = scheduler.Process(clock.NowUs());
            if (!next || *next > until) break;
            clock.AdvanceTo(*next);
        }
        clock.AdvanceTo(until);
        scheduler.Process(until);
    }
    int64_t Now() { return clock.NowUs(); }
    // (time from the start in ms, message) of each note-on played.
    std::vector<std::pair<int64_t, uint32_t>> Onsets() const
    {
        std::vector<std::pair<int64_t, uint32_t>> out;
        for (const PlayedMessage& p : device.played)
            if ((p.msg & 0xF0) == 0x90 && (p.msg >> 16) != 0) out.emplace_back((p.atUs - kOrigin) / kMs, p.msg);
        return out;
    }
    // Every message played at clock time t (ms from the start), in order.
    std::vector<uint32_t> At(int64_t ms) const
    {
        std::vector<uint32_t> out;
        for (const PlayedMessage& p : device.played)
            if (p.atUs - kOrigin == ms * kMs) out.push_back(p.msg);
        return out;
    }

    ManualClock clock{kOrigin};
    const Sequence song;
    FakeDevice device;
    Scheduler scheduler;
};

// Channel 1: program 5 and volume 100 from the start; in the loop [500, 2000) ms the
// volume goes to 40 and a note sounds across the loop's end.
Sequence LoopSong()
{
    return Song({{0, 0x05C0},
                 {0, 0x6407B0},
                 {0, 0x643090},  // before the loop: never looped
                 {400, 0x003080},
                 {500, 0x643C90},
                 {900, 0x003C80},
                 {1000, 0x2807B0},  // volume 40 inside the loop
                 {1000, 0x643E90},
                 {1500, 0x644090},  // sounds across the loop's end
                 {1900, 0x003E80},
                 {2000, 0x644390},  // at the loop's end: the next pass starts instead
                 {2500, 0x004080},
                 {2600, 0x004380}},
                3000);
}

}  // namespace

TEST(SchedulerPractice, LoopSeamHasNoGapNorDoubleAndChasesTheLoopStartEachPass)
{
    Playing run(LoopSong());
    run.scheduler.SetLoop(LoopSpan{500 * kMs, 2000 * kMs, 3}, run.Now());
    run.scheduler.Start(500 * kMs, run.Now());
    run.To(10'000 * kMs);
    run.device.PlayAll();
    EXPECT_TRUE(run.scheduler.Ended());
    // Each pass plays the loop's notes once at the song's times, 1500 ms after the last.
    std::vector<std::pair<int64_t, uint32_t>> expected;
    for (int64_t pass = 0; pass < 3; ++pass)
        for (auto [ms, msg] : {std::pair<int64_t, uint32_t>{0, 0x643C90}, {500, 0x643E90}, {1000, 0x644090}})
            expected.emplace_back(pass * 1500 + ms, msg);
    EXPECT_EQ(run.Onsets(), expected);
    // At each seam, on time (it went ahead): the note still sounding ends, the channel
    // is left neutral, the state at the loop's start comes back (volume 100, not 40),
    // and the next pass's first note follows.
    const std::vector<uint32_t> seam = {0x004080, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0,
                                        0x0079B0, 0x05C0,   0x6407B0, 0x643C90};
    EXPECT_EQ(run.At(1500), seam);
    EXPECT_EQ(run.At(3000), seam);
    // After the last pass the song ends at the loop's end, the device neutral.
    EXPECT_EQ(run.At(4500), (std::vector<uint32_t>{0x004080, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0}));
    for (const PlayedMessage& p : run.device.played) EXPECT_LE(p.atUs - kOrigin, 4500 * kMs);
    EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 2000 * kMs);
}

TEST(SchedulerPractice, LoopPositionIsSongTimeAndATakeBackAcrossTheSeamLosesNothing)
{
    Playing run(LoopSong());
    run.scheduler.SetLoop(LoopSpan{500 * kMs, 2000 * kMs, 0}, run.Now());
    run.scheduler.Start(500 * kMs, run.Now());
    // 5 ms before the first seam: the seam and the next pass's first note have gone
    // ahead, yet the position is still the pass that ends.
    run.To(1495 * kMs);
    EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 1995 * kMs);
    run.scheduler.SetSpeed(50, run.Now());  // a take-back across the seam
    run.To(1503 * kMs);
    EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 1999 * kMs);
    run.To(1505 * kMs);  // the seam, at half speed 10 ms after 1495
    EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 500 * kMs);
    run.To(5000 * kMs);
    run.scheduler.Stop();
    run.device.PlayAll();
    const std::vector<std::pair<int64_t, uint32_t>> expected = {
        {0, 0x643C90},    {500, 0x643E90},  {1000, 0x644090},  // the first pass at full speed
        {1505, 0x643C90}, {2505, 0x643E90}, {3505, 0x644090}, {4505, 0x643C90}};
    EXPECT_EQ(run.Onsets(), expected);
    // The seam taken back was handed again once: the start's chase and one a seam.
    const std::vector<uint32_t> log = run.device.PlayedShorts();
    EXPECT_EQ(std::count(log.begin(), log.end(), 0x05C0u), 3);
}

TEST(SchedulerPractice, HalfTempoDoublesTheTimesAndThePositionIsSongTime)
{
    Playing run(LoopSong());
    run.scheduler.SetSpeed(50, run.Now());
    run.scheduler.Start(0, run.Now());
    run.To(1000 * kMs);
    EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 500 * kMs);
    run.To(10'000 * kMs);
    run.device.PlayAll();
    const std::vector<std::pair<int64_t, uint32_t>> expected = {
        {0, 0x643090}, {1000, 0x643C90}, {2000, 0x643E90}, {3000, 0x644090}, {4000, 0x644390}};
    EXPECT_EQ(run.Onsets(), expected);
    EXPECT_TRUE(run.scheduler.Ended());
}

namespace {

// Track 1 and 2 share channel 1; track 2 holds the sustain pedal (or track 0 does,
// with pedalTrack 0) and has a note sounding when the mix changes at 100 ms.
Sequence TwoTrackSong(uint16_t pedalTrack)
{
    return Song({{0, 0x7F40B0, pedalTrack},
                 {0, 0x643C90, 1},
                 {0, 0x644890, 2},
                 {0, 0x644A90, 2},
                 {90, 0x004A80, 2},   // ended before the change
                 {104, 0x644091, 1},  // gone ahead when the change comes
                 {104, 0x644C90, 2},
                 {200, 0x003C80, 1},
                 {200, 0x004880, 2},
                 {200, 0x004C80, 2},
                 {300, 0x643E90, 1},
                 {300, 0x644D90, 2},
                 {400, 0x003E80, 1},
                 {400, 0x004D80, 2},
                 {400, 0x004081, 1}},
                500);
}

TrackMix Mix(std::vector<bool> muted, std::vector<bool> soloed)
{
    return {std::move(muted), std::move(soloed)};
}

}  // namespace

TEST(SchedulerPractice, MuteAndSoloTakeEffectAtOnceAndReleaseExactlyTheSilentTracksNotes)
{
    struct Case {
        const char* what;
        uint16_t pedalTrack;
        TrackMix mix;
        std::vector<uint32_t> atChange;                    // played at once when the mix changes
        std::vector<std::pair<int64_t, uint32_t>> onsets;  // every note-on played
    };
    const std::vector<std::pair<int64_t, uint32_t>> all = {{0, 0x643C90}, {0, 0x644890}, {0, 0x644A90}};
    auto with = [&](std::vector<std::pair<int64_t, uint32_t>> more) {
        auto out = all;
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    const Case cases[] = {
        {"mute track 2: its note off, its pedal up",
         2,
         Mix({false, false, true}, {}),
         {0x004880, 0x0040B0},
         with({{104, 0x644091}, {300, 0x643E90}})},
        {"solo track 1: the same",
         2,
         Mix({}, {false, true}),
         {0x004880, 0x0040B0},
         with({{104, 0x644091}, {300, 0x643E90}})},
        {"mute track 2, the pedal held by track 0 (heard): stays down",
         0,
         Mix({false, false, true}, {}),
         {0x004880},
         with({{104, 0x644091}, {300, 0x643E90}})},
        {"solo track 2: track 1's notes go",
         2,
         Mix({}, {false, false, true}),
         {0x003C80},
         with({{104, 0x644C90}, {300, 0x644D90}})},
        {"a soloed track that is muted stays silent",
         2,
         Mix({false, false, true}, {false, true, true}),
         {0x004880, 0x0040B0},
         with({{104, 0x644091}, {300, 0x643E90}})},
        {"nothing silent: as without a mix",
         2,
         Mix({false, false}, {}),
         {},
         with({{104, 0x644091}, {104, 0x644C90}, {300, 0x643E90}, {300, 0x644D90}})},
    };
    for (const Case& c : cases) {
        Playing run(TwoTrackSong(c.pedalTrack));
        run.scheduler.Start(0, run.Now());
        run.To(100 * kMs);
        run.scheduler.SetMix(c.mix, run.Now());
        // At once (nothing of the song is due in the committed 3 ms).
        EXPECT_EQ(run.At(100), c.atChange) << c.what;
        run.To(1000 * kMs);
        run.device.PlayAll();
        EXPECT_EQ(run.Onsets(), c.onsets) << c.what;
        const MidiState end = run.device.Projected();
        for (unsigned key = 0; key < 128; ++key) EXPECT_FALSE(end.Sounding(0, key)) << c.what << ": key " << key;
    }
}

TEST(SchedulerPractice, MixIsTheSameWhetherSetBeforeTheStartOrUnchanged)
{
    // Set before the start: the silent track's notes never go; setting it again changes
    // nothing (no take-back).
    Playing run(TwoTrackSong(2));
    run.scheduler.SetMix(Mix({false, false, true}, {}), run.Now());
    run.scheduler.Start(0, run.Now());
    run.To(100 * kMs);
    const int drops = run.device.drops;
    run.scheduler.SetMix(Mix({false, false, true}, {}), run.Now());
    EXPECT_EQ(run.device.drops, drops);
    run.To(1000 * kMs);
    run.device.PlayAll();
    EXPECT_EQ(run.Onsets(),
              (std::vector<std::pair<int64_t, uint32_t>>{{0, 0x643C90}, {104, 0x644091}, {300, 0x643E90}}));
}

TEST(SchedulerPractice, PanicListCoversEveryChannel)
{
    const std::vector<uint32_t> list = PanicMessages();
    ASSERT_EQ(list.size(), 16u * 6);
    for (unsigned ch = 0; ch < 16; ++ch) {
        const std::vector<uint32_t> want = {0x7BB0u | ch, 0x40B0u | ch, 0x42B0u | ch,
                                            0x43B0u | ch, 0x79B0u | ch, 0x4000E0u | ch};
        EXPECT_EQ(std::vector(list.begin() + ch * 6, list.begin() + ch * 6 + 6), want) << "channel " << ch + 1;
    }
}

TEST(SchedulerPractice, ALoopTooShortOrPastThePositionIsNoLoop)
{
    struct Case {
        const char* what;
        LoopSpan loop;
        int64_t startMs;
    } cases[] = {
        {"shorter than 10 ms", {500 * kMs, 509 * kMs, 0}, 500},
        {"ends before the start point", {500 * kMs, 1000 * kMs, 0}, 1200},
        {"past the song's end", {3000 * kMs, 4000 * kMs, 0}, 0},
    };
    for (const Case& c : cases) {
        Playing run(LoopSong());
        run.scheduler.SetLoop(c.loop, run.Now());
        run.scheduler.Start(c.startMs * kMs, run.Now());
        run.To(10'000 * kMs);
        EXPECT_TRUE(run.scheduler.Ended()) << c.what;
        EXPECT_EQ(run.scheduler.PositionUs(run.Now()), 3000 * kMs) << c.what << ": played to the song's end";
    }
}

TEST(SchedulerPractice, APedalChasedAtTheSeamIsStillItsTracksToLift)
{
    // Track 2 presses the sustain pedal before the loop; its note sounds in each pass.
    Playing run(
        Song({{0, 0x7F40B0, 2}, {600, 0x643C90, 2}, {900, 0x003C80, 2}, {600, 0x644390, 1}, {900, 0x004380, 1}}, 2000));
    run.scheduler.SetLoop(LoopSpan{500 * kMs, 1000 * kMs, 0}, run.Now());
    run.scheduler.Start(500 * kMs, run.Now());
    run.To(650 * kMs);  // the second pass (the seam at 500 ms), its notes sounding
    run.scheduler.SetMix(Mix({false, false, true}, {}), run.Now());
    EXPECT_EQ(run.At(650), (std::vector<uint32_t>{0x003C80, 0x0040B0}));
}

TEST(SchedulerPractice, ANoteAModeMessageEndedIsNoLongerItsTracksToRelease)
{
    // Track 1's note ends by its channel's mode message (mono on, 126, as all notes off
    // does); track 2 then plays the same key. Muting track 1 leaves track 2's note alone.
    Playing run(Song({{0, 0x643C90, 1}, {50, 0x017EB0, 1}, {60, 0x643C90, 2}, {400, 0x003C80, 2}}, 500));
    run.scheduler.Start(0, run.Now());
    run.To(100 * kMs);
    run.scheduler.SetMix(Mix({false, true}, {}), run.Now());
    EXPECT_EQ(run.At(100), std::vector<uint32_t>{});
    EXPECT_TRUE(run.device.Projected().Sounding(0, 0x3C));
}
