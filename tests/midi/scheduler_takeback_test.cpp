// SPDX-License-Identifier: GPL-3.0-or-later
// What went ahead is taken back exactly: a song played to a device that takes messages
// 10 ms early and has always committed the next 3 ms, with pause, resume, seek, stop,
// a change of speed and a start point just where note-offs, pedals (64, 66, 67),
// RPN/NRPN selects with their data entry, pitch bends and a program change have gone
// ahead. After each step no note sounds and no pedal is held that the song does not
// hold, and the device's whole log is the song once (nothing doubled, nothing lost)
// with the neutral ends and chases between.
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

namespace {

constexpr int64_t kMs = 1000;
constexpr int64_t kOrigin = 1'000'000;  // the clock's time at the song's start
constexpr int64_t kLead = 10 * kMs, kCommitted = 3 * kMs;

// Channel 1 (0) and 2 (1). The steps come at 100 ms: what is due in 100..103 ms has
// been committed by then, what is due in 103..110 ms has gone ahead and is dropped.
Sequence Song()
{
    const std::vector<std::pair<int64_t, uint32_t>> events = {
        {0, 0x643C90},         {0, 0x644091},         {0, 0x7F40B0},         {0, 0x7F42B0},  // C, E; sustain, sostenuto
        {0, 0x7F43B1},                                                                       // soft, channel 2
        {0, 0x0065B0},         {0, 0x0064B0},         {0, 0x0206B0},                         // bend range 2
        {50 * kMs, 0x5000E0},                                                                // bend
        {101 * kMs, 0x003C80},                                                               // C off: committed
        {104 * kMs, 0x004081},                                                               // E off: ahead
        {105 * kMs, 0x0040B0},                                                               // sustain up
        {106 * kMs, 0x0043B1}, {106 * kMs, 0x7F40B1},                         // soft up, sustain down (2)
        {106 * kMs, 0x0163B0}, {106 * kMs, 0x0862B0}, {106 * kMs, 0x4006B0},  // NRPN 1/8 = 64
        {107 * kMs, 0x0065B0}, {107 * kMs, 0x0064B0}, {107 * kMs, 0x0C06B0},  // bend range 12
        {108 * kMs, 0x6000E0}, {108 * kMs, 0x07C1},                           // bend, program (2)
        {109 * kMs, 0x0042B0}, {109 * kMs, 0x643E90},                         // sostenuto up, D
        {200 * kMs, 0x003E80},
    };
    Sequence s;
    for (auto [t, m] : events) s.events.push_back({t, 0, m, 0, 0});
    s.endUs = 300 * kMs;
    return s;
}

std::vector<uint32_t> SongPart(const Sequence& s, int64_t fromUs, int64_t toUs)
{
    std::vector<uint32_t> out;
    for (const TimedEvent& e : s.events)
        if (e.timeUs >= fromUs && e.timeUs < toUs) out.push_back(e.shortMsg);
    return out;
}

MidiState SongStateBefore(const Sequence& s, int64_t pointUs)
{
    MidiState state;
    for (const TimedEvent& e : s.events)
        if (e.timeUs < pointUs) state.Apply(e.shortMsg);
    return state;
}

std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts)
{
    std::vector<uint32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What leaves a channel neutral: its sounding notes off, pedals up, bend centred, reset.
std::vector<uint32_t> Neutral(unsigned ch, std::vector<unsigned> notes = {})
{
    std::vector<uint32_t> out;
    for (unsigned key : notes) out.push_back(0x80u | ch | key << 8);
    for (unsigned pedal : {64u, 66u, 67u}) out.push_back(0xB0u | ch | pedal << 8);
    out.push_back(0xE0u | ch | 0x40u << 16);
    out.push_back(0xB0u | ch | 121u << 8);
    return out;
}

std::string Hex(const std::vector<uint32_t>& msgs)
{
    std::string out;
    char buf[16];
    for (uint32_t m : msgs) {
        std::snprintf(buf, sizeof buf, "%06X ", m);
        out += buf;
    }
    return out;
}

enum class Op { Start, Pause, Resume, Seek, Stop, Speed };
// After a step, what the device may hold: nothing (neutral), what the song holds at a
// point (no note: chases start none; the pedals as the song has them), or anything.
enum class Holds { Nothing, SongAt, Anything };

struct Step {
    int64_t atMs;  // clock time from the song's start
    Op op;
    int64_t arg = 0;  // Start, Seek: song time (us); Speed: percent
    Holds holds = Holds::Anything;
    int64_t pointUs = 0;  // Holds::SongAt
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<uint32_t> log;  // everything the device played, in order
    // A message the device played, and when (clock time from the song's start).
    std::optional<std::pair<uint32_t, int64_t>> timed;
};

class Playing {
public:
    Playing() : device(clock, kLead, kCommitted), scheduler(song, device) {}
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
    void Do(const Step& s)
    {
        const int64_t now = clock.NowUs();
        switch (s.op) {
        case Op::Start: scheduler.Start(s.arg, now); break;
        case Op::Pause: scheduler.Pause(now); break;
        case Op::Resume: scheduler.Resume(now); break;
        case Op::Seek: scheduler.Seek(s.arg, now); break;
        case Op::Stop: scheduler.Stop(); break;
        case Op::Speed: scheduler.SetSpeed(uint32_t(s.arg), now); break;
        }
    }

    ManualClock clock{kOrigin};
    const Sequence song = Song();
    FakeDevice device;
    Scheduler scheduler;
};

void ExpectHolds(const Playing& run, const Step& step, const std::string& where)
{
    if (step.holds == Holds::Anything) return;
    const MidiState device = run.device.Projected();
    const MidiState song = step.holds == Holds::SongAt ? SongStateBefore(run.song, step.pointUs) : MidiState{};
    for (unsigned ch = 0; ch < 16; ++ch) {
        for (unsigned key = 0; key < 128; ++key)
            EXPECT_FALSE(device.Sounding(ch, key)) << where << ": note " << key << " sounds on channel " << ch + 1;
        for (unsigned pedal : {64u, 66u, 67u})
            EXPECT_EQ(device.Controller(ch, pedal) >= 64, song.Controller(ch, pedal) >= 64)
                << where << ": pedal " << pedal << " on channel " << ch + 1;
        if (step.holds == Holds::Nothing) {
            EXPECT_TRUE(device.Bend(ch) < 0 || device.Bend(ch) == 0x4000) << where << ": bend on channel " << ch + 1;
        }
    }
}

// RPN/NRPN on channel 1: each data entry reaches the parameter the song gave it to
// (the song's three values each belong to one parameter).
void ExpectDataEntriesAfterTheirSelects(const std::vector<uint32_t>& log, const std::string& where)
{
    bool nrpn = false;
    int selected[2][2] = {{-1, -1}, {-1, -1}};  // [nrpn][msb, lsb]
    for (uint32_t m : log) {
        if ((m & 0xFF) != 0xB0) continue;
        const unsigned number = (m >> 8) & 0x7F, value = (m >> 16) & 0x7F;
        if (number == 121) selected[0][0] = selected[0][1] = selected[1][0] = selected[1][1] = -1;
        if (number >= 98 && number <= 101) {
            nrpn = number < 100;
            selected[nrpn][number % 2 == 0] = int(value);
        }
        if (number != 6) continue;
        const bool wantNrpn = value == 64;
        const int want[2] = {wantNrpn ? 1 : 0, wantNrpn ? 8 : 0};
        EXPECT_TRUE(nrpn == wantNrpn && selected[nrpn][0] == want[0] && selected[nrpn][1] == want[1])
            << where << ": data entry " << value << " went to another parameter";
    }
}

}  // namespace

TEST(SchedulerTakeBack, EachStepInTheEarlyWindowLeavesTheDeviceTrueAndTheSongWhole)
{
    const Sequence song = Song();
    const auto before = SongPart(song, 0, 103 * kMs);  // played when the steps come
    const auto after = SongPart(song, 103 * kMs, 1'000'000 * kMs);
    const auto pauseNeutral = Cat({Neutral(0), Neutral(1, {0x40})});  // E still sounds
    const auto endNeutral = Cat({Neutral(0), Neutral(1)});
    const std::vector<uint32_t> chaseAt100 = {0x0065B0, 0x0064B0, 0x0206B0, 0x0065B0, 0x0064B0,
                                              0x5000E0, 0x7F40B0, 0x7F42B0, 0x7F43B1};
    const std::vector<uint32_t> chaseAt150 = {0x0065B0, 0x0064B0, 0x0C06B0, 0x0163B0, 0x0862B0, 0x4006B0,
                                              0x0065B0, 0x0064B0, 0x6000E0, 0x07C1,   0x7F40B1};
    const Case cases[] = {
        {"pause, resume: the held pedals come again, the pedal not yet pressed does not",
         {{100, Op::Pause, 0, Holds::Nothing}, {500, Op::Resume, 0, Holds::SongAt, 100 * kMs}},
         Cat({before, pauseNeutral, chaseAt100, after, endNeutral}),
         std::pair<uint32_t, int64_t>{0x004081, 504 * kMs}},
        {"seek: the note whose note-off went ahead is released",
         {{100, Op::Seek, 150 * kMs, Holds::SongAt, 150 * kMs}},
         Cat({before, pauseNeutral, chaseAt150, {0x003E80}, endNeutral}),
         std::pair<uint32_t, int64_t>{0x003E80, 150 * kMs}},
        {"seek while paused: the new point is chased at resume",
         {{100, Op::Pause, 0, Holds::Nothing},
          {200, Op::Seek, 150 * kMs, Holds::Nothing},
          {300, Op::Resume, 0, Holds::SongAt, 150 * kMs}},
         Cat({before, pauseNeutral, chaseAt150, {0x003E80}, endNeutral}),
         std::pair<uint32_t, int64_t>{0x003E80, 350 * kMs}},
        {"stop: pedals up, bend centred, nothing after",
         {{100, Op::Stop, 0, Holds::Nothing}},
         Cat({before, pauseNeutral}),
         std::nullopt},
        {"stop while paused: nothing twice",
         {{100, Op::Pause, 0, Holds::Nothing}, {200, Op::Stop, 0, Holds::Nothing}},
         Cat({before, pauseNeutral}),
         std::nullopt},
        {"half speed: what went ahead comes again at its new time, once",
         {{100, Op::Speed, 50}},
         Cat({before, after, endNeutral}),
         std::pair<uint32_t, int64_t>{0x003E80, 300 * kMs}},
        {"start point: each parameter's select before its data entry, the selection in force last",
         {{0, Op::Start, 107'500, Holds::SongAt, 107'500}},
         Cat({{0x0065B0, 0x0064B0, 0x0C06B0, 0x0163B0, 0x0862B0, 0x4006B0, 0x0065B0, 0x0064B0, 0x5000E0, 0x7F42B0,
               0x7F40B1},
              SongPart(song, 107'500, 1'000'000 * kMs),
              endNeutral}),
         std::pair<uint32_t, int64_t>{0x6000E0, 500}},
    };
    for (const Case& c : cases) {
        Playing run;
        if (c.steps.front().op != Op::Start) run.scheduler.Start(0, kOrigin);
        for (const Step& step : c.steps) {
            if (step.op != Op::Start) run.To(step.atMs * kMs);
            run.Do(step);
            ExpectHolds(run, step, std::string(c.what) + " @" + std::to_string(step.atMs) + " ms");
        }
        run.To(2000 * kMs);
        run.device.PlayAll();
        const std::vector<uint32_t> log = run.device.PlayedShorts();
        EXPECT_EQ(Hex(log), Hex(c.log)) << c.what;
        ExpectDataEntriesAfterTheirSelects(log, c.what);
        ExpectHolds(run, {0, Op::Stop, 0, Holds::Nothing}, std::string(c.what) + " at the end");
        if (c.timed) {
            // The song's own is the last of that message (a neutral end can send it too).
            const auto& played = run.device.played;
            const auto it = std::find_if(played.rbegin(), played.rend(),
                                         [&](const miditest::PlayedMessage& p) { return p.msg == c.timed->first; });
            ASSERT_NE(it, played.rend()) << c.what;
            EXPECT_EQ(it->atUs - kOrigin, c.timed->second) << c.what;
        }
    }
}
