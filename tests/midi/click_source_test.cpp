// SPDX-License-Identifier: GPL-3.0-or-later
// The click while recording on a clock the test advances: every beat at its time with
// its accent, the count-in bar first, on and on past the rhythm machine's 100 beats, and
// nothing taken back or lost when it stops.
#include "quilmo/click_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "quilmo/play_thread.h"
#include "tests/midi/manual_clock.h"

using korvanel::RhythmParams;
using korvanel::seq::ClickBeatUs;
using korvanel::seq::ClickSource;
using korvanel::seq::MessageSink;
using korvanel::seq::Scheduler;

namespace {

struct Sent {
    uint32_t msg;
    int64_t dueUs;
};

// A device that takes messages ahead, as a JACK port does.
struct LeadSink : MessageSink {
    int64_t lead = 0;
    std::vector<Sent> sent;
    void Short(uint32_t msg, int64_t dueUs) override { sent.push_back({msg, dueUs}); }
    void Long(const uint8_t*, size_t, int64_t) override {}
    int64_t LeadUs() const override { return lead; }
    int64_t DropPending() override { return dropBoundary; }
    int64_t dropBoundary = 0;
};

RhythmParams Waltz(int tempo)
{
    RhythmParams p;
    p.tempo = tempo;
    p.beatsPerBar = 3;
    p.ch1 = 10;
    p.pitch1 = 56;
    p.ch2 = 10;
    p.pitch2 = 50;
    return p;
}

bool IsNoteOn(uint32_t msg)
{
    return (msg & 0xF0) == 0x90 && (msg >> 16) != 0;
}

}  // namespace

TEST(ClickSource, BeatIsTheMinuteOverTheTempoInWholeMicroseconds)
{
    const struct {
        int tempo;
        int64_t beatUs;
    } rows[] = {{100, 600'000},  {120, 500'000}, {70, 857'142}, {180, 333'333},
                {4, 15'000'000}, {3, 0xFFFFFF},  {0, 0xFFFFFF}, {-5, 0xFFFFFF}};
    for (const auto& row : rows) EXPECT_EQ(ClickBeatUs(row.tempo), row.beatUs) << row.tempo;
}

TEST(ClickSource, BeatsOnTheirTimesWithTheAccentOnEachBarsFirst)
{
    ClickSource source(Waltz(100));
    EXPECT_EQ(source.CountInUs(), 1'800'000);
    LeadSink sink;
    sink.lead = 300'000;
    Scheduler scheduler(source.GetSequence(), sink, source);
    const int64_t origin = 5'000'000;
    scheduler.Start(0, origin);
    // Played far beyond the rhythm machine's 100 beats, in steps as a thread would.
    const int beats = 400;
    for (int64_t now = origin; now < origin + beats * 600'000; now += 7'919) scheduler.Process(now);

    std::vector<Sent> ons;
    for (const Sent& s : sink.sent)
        if (IsNoteOn(s.msg)) ons.push_back(s);
    ASSERT_GE(ons.size(), size_t(beats));
    for (size_t i = 0; i < size_t(beats); ++i) {
        const bool accent = i % 3 == 0;
        EXPECT_EQ(ons[i].dueUs, origin + int64_t(i) * 600'000) << "beat " << i;
        EXPECT_EQ(ons[i].msg, 0x99u | (accent ? 56u : 50u) << 8 | (accent ? 0x70u : 0x60u) << 16) << "beat " << i;
    }
    // Each beat's note ends where the next begins, and before it.
    for (size_t i = 0; i + 1 < sink.sent.size(); ++i) EXPECT_LE(sink.sent[i].dueUs, sink.sent[i + 1].dueUs);
    EXPECT_FALSE(scheduler.Ended());
}

TEST(ClickSource, CountInBarComesFirstAndTheTakeStartsOnTheNextBarLine)
{
    // Four beats at 120 for "5:4/4": the take's first beat is the fifth, 2 s on, accented.
    RhythmParams p;
    p.beatsPerBar = 4;
    ClickSource source(p);
    EXPECT_EQ(source.BeatUs(), 500'000);
    EXPECT_EQ(source.CountInUs(), 2'000'000);
    LeadSink sink;
    Scheduler scheduler(source.GetSequence(), sink, source);
    scheduler.Start(0, 0);
    for (int64_t now = 0; now <= 2'000'000; now += 10'000) scheduler.Process(now);
    std::vector<Sent> ons;
    for (const Sent& s : sink.sent)
        if (IsNoteOn(s.msg)) ons.push_back(s);
    ASSERT_EQ(ons.size(), 5u);
    EXPECT_EQ(ons[4].msg >> 16, 0x70u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(ons[size_t(i)].msg >> 16, 0x60u);
}

TEST(ClickSource, RunsOnItsThreadUntilStoppedAndLeavesItsChannelNeutral)
{
    ClickSource source(Waltz(120));
    LeadSink sink;
    miditest::ManualClock clock(1'000'000);
    Scheduler scheduler(source.GetSequence(), sink, source);
    korvanel::seq::PlayThread thread(scheduler, clock);
    scheduler.Start(0, clock.NowUs());
    thread.Run(nullptr, false);
    for (int beat = 0; beat < 150; ++beat) {
        clock.Advance(500'000);
        ASSERT_TRUE(clock.WaitIdle());
    }
    thread.Stop();
    size_t ons = 0, ends = 0;
    bool reset = false;
    for (const Sent& s : sink.sent) {
        if (IsNoteOn(s.msg))
            ++ons;
        else if ((s.msg & 0xE0) == 0x80)
            ++ends;  // 8x, or 9x with velocity 0
        reset |= s.msg == (0xB9u | 121u << 8);
    }
    // Beats 0 to 150 started (the last just now); the stop ended the one sounding.
    EXPECT_EQ(ons, 151u);
    EXPECT_EQ(ends, ons);
    EXPECT_TRUE(reset);
}
