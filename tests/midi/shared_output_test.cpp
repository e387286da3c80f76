// SPDX-License-Identifier: GPL-3.0-or-later
// The click of a take and the rhythm machine's song play on one output, each on a handle
// of its own, on a clock the test advances: whenever one of them stops, relative to the
// other's beats, the other's beats all reach the device once, in order, at their times.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "quilmo/click_source.h"
#include "quilmo/direct_song_sequence.h"
#include "quilmo/scheduler.h"
#include "metronome/rhythm_song.h"
#include "tests/midi/manual_clock.h"

using namespace korvanel::seq;
using miditest::ManualClock;

namespace {

constexpr int64_t kMs = 1000;
constexpr int64_t kLead = 300 * kMs;     // as the JACK output takes messages ahead
constexpr int64_t kCommitted = 6 * kMs;  // a cycle already written when a drop comes
constexpr int64_t kStartAhead = 20 * kMs;

struct Played {
    int64_t atUs;
    uint32_t msg;
};

// One output device with a queue of timed messages per open handle, played in due order
// across the handles, as the JACK client merges its slots; a handle's drop takes only
// its own queue, after what the device has committed has played.
class FakeOutput {
public:
    explicit FakeOutput(Clock& clock) : m_clock(clock) {}

    class Handle final : public MessageSink {
    public:
        Handle(FakeOutput& out) : m_out(out) {}
        void Short(uint32_t msg, int64_t dueUs) override
        {
            if (!dueUs) {
                m_out.PlayBefore(m_out.m_clock.NowUs() + kCommitted);
                m_out.played.push_back({m_out.m_clock.NowUs(), msg});
                return;
            }
            EXPECT_TRUE(m_queue.empty() || dueUs >= m_queue.back().atUs) << "out of time order on one handle";
            m_queue.push_back({dueUs, msg});
        }
        void Long(const uint8_t*, size_t, int64_t) override { ADD_FAILURE() << "no system exclusive here"; }
        int64_t LeadUs() const override { return kLead; }
        int64_t DropPending() override
        {
            const int64_t boundary = m_out.m_clock.NowUs() + kCommitted;
            m_out.PlayBefore(boundary);
            m_queue.clear();
            return boundary;
        }

    private:
        friend class FakeOutput;
        FakeOutput& m_out;
        std::deque<Played> m_queue;
    };

    void PlayBefore(int64_t boundary)
    {
        for (;;) {
            Handle* next = nullptr;
            for (Handle* h : {&a, &b})
                if (!h->m_queue.empty() && h->m_queue.front().atUs < boundary &&
                    (!next || h->m_queue.front().atUs < next->m_queue.front().atUs))
                    next = h;
            if (!next) return;
            played.push_back(next->m_queue.front());
            next->m_queue.pop_front();
        }
    }

    Clock& m_clock;
    Handle a{*this}, b{*this};
    std::vector<Played> played;
};

bool IsNoteOn(uint32_t msg)
{
    return (msg & 0xF0) == 0x90 && (msg >> 16) != 0;
}

std::vector<Played> NoteOnsOn(const std::vector<Played>& played, unsigned channel)
{
    std::vector<Played> out;
    for (const Played& p : played)
        if (IsNoteOn(p.msg) && (p.msg & 15) == channel) out.push_back(p);
    return out;
}

korvanel::RhythmParams Params(int tempo, int channel, int pitch1, int pitch2)
{
    korvanel::RhythmParams p;
    p.tempo = tempo;
    p.ch1 = p.ch2 = channel;
    p.pitch1 = pitch1;
    p.pitch2 = pitch2;
    p.beatsPerBar = 3;
    return p;
}

Sequence RhythmSongSequence(const korvanel::RhythmParams& params)
{
    korvanel::RhythmSong song{};
    korvanel::BuildRhythmSong(params, song);
    std::vector<DirectSongEvent> list;
    for (const auto& e : song) list.push_back({e.dwTime, e.dwMsg});
    list.push_back({0, 0});
    return SequenceOfDirectSong(list.data());
}

}  // namespace

// The take's click (150 ms a beat, channel 10) runs on; the rhythm machine's song
// (100 ms a beat, channel 1) starts under it and is stopped, or the click stops under
// the song, at every millisecond of two of the other's beats.
TEST(SharedOutput, AStopOfOnePlayerLeavesEveryBeatOfTheOther)
{
    const korvanel::RhythmParams clickParams = Params(400, 10, 76, 77);
    const korvanel::RhythmParams songParams = Params(600, 1, 60, 61);
    const Sequence song = RhythmSongSequence(songParams);
    constexpr int64_t kOrigin = 1'000'000, kSongStart = kOrigin + 400 * kMs, kEnd = kOrigin + 3000 * kMs;
    const int64_t clickBeat = ClickBeatUs(clickParams.tempo);

    for (const bool songStops : {true, false}) {
        for (int64_t stopAt = kSongStart + 600 * kMs; stopAt < kSongStart + 600 * kMs + 2 * clickBeat; stopAt += kMs) {
            SCOPED_TRACE(testing::Message() << (songStops ? "the song" : "the click") << " stops at "
                                            << (stopAt - kOrigin) / kMs << " ms");
            ManualClock clock(kOrigin);
            FakeOutput out(clock);
            ClickSource source(clickParams);
            Scheduler click(source.GetSequence(), out.a, source);
            Scheduler rhythm(song, out.b);
            const int64_t firstClick = kOrigin + kStartAhead;
            click.Start(0, firstClick);
            std::optional<int64_t> nextClick = kOrigin, nextSong;
            bool stopped = false;
            for (int64_t t = kOrigin; t <= kEnd; t += kMs) {
                clock.AdvanceTo(t);
                if (t == kSongStart) {
                    rhythm.Start(0, t + kStartAhead);
                    nextSong = t;
                }
                if (t == stopAt) {
                    (songStops ? rhythm : click).Stop();
                    (songStops ? nextSong : nextClick).reset();
                    stopped = true;
                }
                if (nextClick && t >= *nextClick) nextClick = click.Process(t);
                if (nextSong && t >= *nextSong) nextSong = rhythm.Process(t);
            }
            ASSERT_TRUE(stopped);
            click.Stop();
            rhythm.Stop();
            out.PlayBefore(std::numeric_limits<int64_t>::max());

            // The player that went on: every beat of it, once, in order, on time, up to
            // the end of the run (the song lasts longer).
            const int64_t first = songStops ? firstClick : kSongStart + kStartAhead;
            const int64_t beat = songStops ? clickBeat : 100 * kMs;
            const korvanel::RhythmParams& params = songStops ? clickParams : songParams;
            const std::vector<Played> notes = NoteOnsOn(out.played, songStops ? 9 : 0);
            ASSERT_EQ(notes.size(), size_t((kEnd + kCommitted - 1 - first) / beat) + 1) << "a beat lost or doubled";
            for (size_t i = 0; i < notes.size(); ++i) {
                ASSERT_EQ(notes[i].msg, korvanel::RhythmBeatAt(params, int64_t(i)).on)
                    << "beat " << i << " in its place";
                ASSERT_EQ(notes[i].atUs, first + int64_t(i) * beat) << "beat " << i << " on time";
            }
            // The one that stopped: its beats up to its stop (and the part the device had
            // committed then), none after.
            const int64_t firstOfStopped = songStops ? kSongStart + kStartAhead : firstClick;
            const int64_t stoppedBeat = songStops ? 100 * kMs : clickBeat;
            const std::vector<Played> cut = NoteOnsOn(out.played, songStops ? 0 : 9);
            EXPECT_EQ(cut.size(), size_t((stopAt + kCommitted - 1 - firstOfStopped) / stoppedBeat) + 1);
            for (const Played& p : cut) EXPECT_LT(p.atUs, stopAt + kCommitted);
        }
    }
}
