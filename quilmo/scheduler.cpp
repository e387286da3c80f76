// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/scheduler.h"

#include <algorithm>

namespace korvanel::seq {
namespace {

// A message handed ahead that is this far past its time has certainly been played: it
// leaves the record of what may still be taken back.
constexpr int64_t kSettleUs = 2'000'000;
// A loop is at least this long in song time: each seam hands the neutral end and the
// chase, and a shorter loop would hand a flood of them within one look-ahead.
constexpr int64_t kMinLoopUs = 10'000;

// A chased controller, credited to the track that sent it last.
int32_t Sender(const std::array<std::array<int32_t, 128>, 16>& senders, uint32_t msg)
{
    return (msg & 0xF0) == 0xB0 ? senders[msg & 15][(msg >> 8) & 127] - 1 : -1;
}

size_t FirstAtOrAfter(const Sequence& s, int64_t songUs)
{
    const auto it = std::lower_bound(s.events.begin(), s.events.end(), songUs,
                                     [](const TimedEvent& e, int64_t t) { return e.timeUs < t; });
    return size_t(it - s.events.begin());
}

}  // namespace

int64_t Timeline::SongAt(int64_t clockUs) const
{
    if (hasBefore && clockUs < anchorClockUs) return beforeSongUs + (clockUs - beforeClockUs) * speedPercent / 100;
    return anchorSongUs + (clockUs - anchorClockUs) * speedPercent / 100;
}

int64_t Timeline::ClockAt(int64_t songUs) const
{
    // Rounded up, so that the song time at the clock time returned has reached songUs.
    const int64_t d = (songUs - anchorSongUs) * 100;
    return anchorClockUs + (d >= 0 ? (d + speedPercent - 1) / speedPercent : d / speedPercent);
}

int64_t Timeline::PositionUs(int64_t nowUs) const
{
    if (ended) return endUs;
    if (paused) return pausedUs;
    return std::clamp<int64_t>(SongAt(nowUs), 0, endUs);
}

void Scheduler::Start(int64_t startUs, int64_t nowUs)
{
    startUs = std::clamp<int64_t>(startUs, 0, m_sequence.endUs);
    m_stopped = false;
    m_timeline.paused = m_timeline.ended = false;
    m_timeline.anchorClockUs = nowUs;
    m_timeline.anchorSongUs = startUs;
    m_timeline.hasBefore = false;
    m_timeline.endUs = m_sequence.endUs;
    m_pass = 0;
    UpdateLooping(startUs);
    m_next = FirstAtOrAfter(m_sequence, startUs);
    if (m_next > 0) Chase(m_next, true);
}

std::optional<int64_t> Scheduler::Process(int64_t nowUs)
{
    if (m_stopped || m_timeline.paused || m_timeline.ended) return std::nullopt;
    const int64_t lead = std::max<int64_t>(0, m_sink.LeadUs());
    Settle(nowUs - lead - kSettleUs);
    const auto& events = m_sequence.events;
    for (;;) {
        const int64_t limit = m_timeline.SongAt(nowUs + lead);
        if (m_source) {  // an endless song grows ahead of what is handed over
            m_source->ExtendTo(limit);
            m_timeline.endUs = m_sequence.endUs;
        }
        // A loop's pass plays what lies before its end.
        const int64_t stopUs = Looping() ? m_loop->endUs : kNever;
        for (; m_next < events.size() && events[m_next].timeUs <= limit && events[m_next].timeUs < stopUs; ++m_next) {
            if (m_sink.Failed()) return std::nullopt;
            HandEvent(m_next, m_timeline.ClockAt(events[m_next].timeUs));
        }
        if (!Looping() || limit < m_loop->endUs || LastPass()) break;
        Seam();
    }
    const int64_t endUs = Looping() ? m_loop->endUs : m_sequence.endUs;
    if (m_next < events.size() && events[m_next].timeUs < endUs)
        return std::max(nowUs + 1, m_timeline.ClockAt(events[m_next].timeUs) - lead);
    if (Looping() && !LastPass()) return std::max(nowUs + 1, m_timeline.ClockAt(endUs) - lead);
    // After the last message the song still lasts until its end of track.
    if (m_timeline.SongAt(nowUs) < endUs) return m_timeline.ClockAt(endUs);
    // Timed, so that it follows what is still on its way.
    Neutralise(nowUs);
    m_timeline.endUs = endUs;
    m_timeline.ended = true;
    return std::nullopt;
}

void Scheduler::Pause(int64_t nowUs)
{
    if (m_stopped || m_timeline.paused || m_timeline.ended) return;
    m_timeline.pausedUs = PositionUs(nowUs);
    TakeBack();
    Neutralise(0);
    m_timeline.paused = true;
}

void Scheduler::Resume(int64_t nowUs)
{
    if (m_stopped || !m_timeline.paused) return;
    m_timeline.paused = false;
    m_timeline.anchorClockUs = nowUs;
    m_timeline.anchorSongUs = m_timeline.pausedUs;
    m_timeline.hasBefore = false;
    // The pause reset the controllers: the state at the point comes again, pedals only
    // as the song holds them there.
    Chase(m_next, m_chaseSysexAtResume);
    m_chaseSysexAtResume = false;
}

void Scheduler::Seek(int64_t songUs, int64_t nowUs)
{
    if (m_stopped || m_timeline.ended) return;
    if (m_timeline.paused) {
        // Already neutral: the new point is chased when the song resumes.
        m_timeline.pausedUs = std::clamp<int64_t>(songUs, 0, m_sequence.endUs);
        m_next = FirstAtOrAfter(m_sequence, m_timeline.pausedUs);
        m_chaseSysexAtResume = true;
        return;
    }
    TakeBack();
    Neutralise(0);
    Start(songUs, nowUs);
}

void Scheduler::SetSpeed(uint32_t percent, int64_t nowUs)
{
    percent = std::clamp<uint32_t>(percent, 1, 1000);
    if (percent == m_timeline.speedPercent) return;
    if (m_stopped || m_timeline.paused || m_timeline.ended) {
        m_timeline.speedPercent = percent;
        return;
    }
    // What went ahead was due at the old speed's times: taken back and handed again.
    Retime(nowUs, [&] { m_timeline.speedPercent = percent; });
}

template <class Change>
void Scheduler::Retime(int64_t nowUs, Change change)
{
    const int64_t position = PositionUs(nowUs);
    const std::vector<Handed> dropped = TakeBack();
    m_timeline.anchorClockUs = nowUs;
    m_timeline.anchorSongUs = position;
    m_timeline.hasBefore = false;
    change();
    for (Handed h : dropped) {
        h.dueUs = nowUs;
        Hand(h);
    }
}

void Scheduler::SetLoop(std::optional<LoopSpan> loop, int64_t nowUs)
{
    if (loop) {
        loop->startUs = std::clamp<int64_t>(loop->startUs, 0, m_sequence.endUs);
        loop->endUs = std::clamp<int64_t>(loop->endUs, 0, m_sequence.endUs);
        if (loop->endUs - loop->startUs < kMinLoopUs) loop.reset();
    }
    if (loop == m_loop) return;
    const auto apply = [&](int64_t songUs) {
        m_loop = loop;
        m_pass = 0;
        m_loopChase.clear();
        if (m_loop) {
            m_loopFirst = FirstAtOrAfter(m_sequence, m_loop->startUs);
            MidiState state;
            StateBefore(m_loopFirst, false, state, m_loopSenders);
            state.AppendChase(m_loopChase);
        }
        UpdateLooping(songUs);
    };
    if (m_stopped || m_timeline.paused || m_timeline.ended) {
        apply(m_timeline.paused ? m_timeline.pausedUs : 0);
        return;
    }
    // A seam that went ahead is taken back with the pass after it.
    Retime(nowUs, [&] { apply(m_timeline.anchorSongUs); });
}

void Scheduler::UpdateLooping(int64_t songUs)
{
    m_looping = m_loop && songUs < m_loop->endUs;
}

void Scheduler::SetMix(TrackMix mix, int64_t nowUs)
{
    if (mix == m_mix) return;
    if (m_stopped || m_timeline.paused || m_timeline.ended) {
        m_mix = std::move(mix);
        return;
    }
    Retime(nowUs, [&] {
        std::vector<uint32_t> release;
        m_holds.AppendRelease(m_mix, mix, release);
        m_mix = std::move(mix);
        HandShorts(release, 0);
    });
}

void Scheduler::Seam()
{
    const int64_t seamUs = m_timeline.ClockAt(m_loop->endUs);
    MidiState projected = m_holds.Device();
    for (const Handed& h : m_pending)
        if (!h.sysexLength) projected.Apply(h.shortMsg);
    std::vector<uint32_t> msgs;
    projected.AppendNeutral(msgs);
    msgs.insert(msgs.end(), m_loopChase.begin(), m_loopChase.end());
    // Handed as the end of the pass that stops here: taken back, it comes again.
    const size_t chaseFrom = msgs.size() - m_loopChase.size();
    for (size_t i = 0; i < msgs.size(); ++i) {
        Handed h{seamUs, m_next, msgs[i], 0, 0};
        h.seam = true;
        if (i >= chaseFrom) h.holder = Sender(m_loopSenders, msgs[i]);
        Hand(h);
    }
    m_timeline.beforeClockUs = m_timeline.anchorClockUs;
    m_timeline.beforeSongUs = m_timeline.anchorSongUs;
    m_timeline.hasBefore = true;
    m_timeline.anchorClockUs = seamUs;
    m_timeline.anchorSongUs = m_loop->startUs;
    m_next = m_loopFirst;
    ++m_pass;
}

void Scheduler::Stop()
{
    if (m_stopped) return;
    TakeBack();
    Neutralise(0);
    m_stopped = true;
}

void Scheduler::Hand(const Handed& h)
{
    // Untimed messages go at once and cannot be taken back.
    if (h.dueUs == 0 || m_sink.LeadUs() <= 0) {
        if (h.sysexLength)
            m_sink.Long(m_sequence.sysex.data() + h.sysexOffset, h.sysexLength, 0);
        else {
            m_sink.Short(h.shortMsg, 0);
            Played(h);
        }
        return;
    }
    Handed timed = h;
    timed.pass = m_pass;
    timed.anchorClockUs = m_timeline.anchorClockUs;
    timed.anchorSongUs = m_timeline.anchorSongUs;
    timed.dueUs = std::max({h.dueUs, m_lastDueUs, int64_t{1}});
    m_lastDueUs = timed.dueUs;
    if (h.sysexLength)
        m_sink.Long(m_sequence.sysex.data() + h.sysexOffset, h.sysexLength, timed.dueUs);
    else
        m_sink.Short(h.shortMsg, timed.dueUs);
    m_pending.push_back(timed);
}

void Scheduler::HandEvent(size_t index, int64_t dueUs)
{
    const TimedEvent& e = m_sequence.events[index];
    const unsigned kind = e.shortMsg & 0xF0;
    if (!e.sysexLength && (kind == 0x80 || kind == 0x90) && m_mix.Silent(e.track)) return;
    Hand({dueUs, index, e.sysexLength ? 0 : e.shortMsg, e.sysexOffset, e.sysexLength});
}

void Scheduler::HandShorts(const std::vector<uint32_t>& msgs, int64_t dueUs)
{
    for (uint32_t msg : msgs) Hand({dueUs, kNotSong, msg, 0, 0});
}

std::vector<Scheduler::Handed> Scheduler::TakeBack()
{
    std::vector<Handed> dropped;
    if (m_pending.empty()) return dropped;
    const int64_t boundary = m_sink.DropPending();
    int64_t lastPlayed = m_lastPlayedDueUs;
    bool rewound = false;
    for (const Handed& h : m_pending) {
        if (h.dueUs < boundary) {
            Played(h);
            lastPlayed = h.dueUs;
        } else if (h.index != kNotSong) {
            // The first of the song's dropped (in the order handed) is where it goes
            // back to: in the pass it belongs to, which a seam after it had left.
            if (rewound) continue;
            rewound = true;
            m_next = h.index;
            if (h.pass != m_pass) {
                m_pass = h.pass;
                m_timeline.anchorClockUs = h.anchorClockUs;
                m_timeline.anchorSongUs = h.anchorSongUs;
                m_timeline.hasBefore = false;
            }
        } else {
            dropped.push_back(h);
        }
    }
    m_pending.clear();
    m_lastPlayedDueUs = m_lastDueUs = lastPlayed;
    return dropped;
}

void Scheduler::Settle(int64_t beforeUs)
{
    while (!m_pending.empty() && m_pending.front().dueUs < beforeUs) {
        const Handed& h = m_pending.front();
        Played(h);
        m_lastPlayedDueUs = h.dueUs;
        m_pending.pop_front();
    }
}

void Scheduler::Played(const Handed& h)
{
    if (h.sysexLength) return;
    if (h.index != kNotSong && !h.seam)
        m_holds.Apply(m_sequence.events[h.index].track, h.shortMsg);
    else
        m_holds.Apply(h.holder >= 0 ? size_t(h.holder) : TrackHolds::kPlayer, h.shortMsg);
}

void Scheduler::StateBefore(size_t end, bool sysex, MidiState& state, ControllerSenders& senders)
{
    senders = {};
    for (size_t i = 0; i < end; ++i) {
        const TimedEvent& e = m_sequence.events[i];
        if (!e.sysexLength) {
            state.Apply(e.shortMsg);
            if ((e.shortMsg & 0xF0) == 0xB0) senders[e.shortMsg & 15][(e.shortMsg >> 8) & 127] = int32_t(e.track) + 1;
        } else if (sysex)
            Hand({0, kNotSong, 0, e.sysexOffset, e.sysexLength});
    }
}

void Scheduler::Chase(size_t end, bool sysex)
{
    // At once: the song's own messages from the point on are due no earlier.
    MidiState state;
    ControllerSenders senders;
    StateBefore(end, sysex, state, senders);
    std::vector<uint32_t> msgs;
    state.AppendChase(msgs);
    for (uint32_t msg : msgs) {
        Handed h{0, kNotSong, msg, 0, 0};
        h.holder = Sender(senders, msg);
        Hand(h);
    }
}

void Scheduler::Neutralise(int64_t dueUs)
{
    // dueUs 0 (after a take-back, when nothing is on its way): at once.
    // What is still on its way plays before these.
    MidiState projected = m_holds.Device();
    for (const Handed& h : m_pending)
        if (!h.sysexLength) projected.Apply(h.shortMsg);
    std::vector<uint32_t> msgs;
    projected.AppendNeutral(msgs);
    HandShorts(msgs, dueUs);
}

}  // namespace korvanel::seq
