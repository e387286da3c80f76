// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/scheduler.h"

#include <algorithm>

namespace korvanel::seq {
namespace {

// A message handed ahead that is this far past its time has certainly been played: it
// leaves the record of what may still be taken back.
constexpr int64_t kSettleUs = 2'000'000;

size_t FirstAtOrAfter(const Sequence& s, int64_t songUs)
{
    const auto it = std::lower_bound(s.events.begin(), s.events.end(), songUs,
                                     [](const TimedEvent& e, int64_t t) { return e.timeUs < t; });
    return size_t(it - s.events.begin());
}

}  // namespace

int64_t Timeline::SongAt(int64_t clockUs) const
{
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
    m_next = FirstAtOrAfter(m_sequence, startUs);
    if (m_next > 0) Chase(m_next, true);
}

std::optional<int64_t> Scheduler::Process(int64_t nowUs)
{
    if (m_stopped || m_timeline.paused || m_timeline.ended) return std::nullopt;
    const int64_t lead = std::max<int64_t>(0, m_sink.LeadUs());
    Settle(nowUs - lead - kSettleUs);
    const auto& events = m_sequence.events;
    const int64_t limit = m_timeline.SongAt(nowUs + lead);
    if (m_source) {
        m_source->ExtendTo(limit);
        m_timeline.endUs = m_sequence.endUs;
    }
    for (; m_next < events.size() && events[m_next].timeUs <= limit; ++m_next) {
        if (m_sink.Failed()) return std::nullopt;
        HandEvent(m_next, m_timeline.ClockAt(events[m_next].timeUs));
    }
    if (m_next < events.size()) return std::max(nowUs + 1, m_timeline.ClockAt(events[m_next].timeUs) - lead);
    // After the last message the song still lasts until its end of track.
    if (m_timeline.SongAt(nowUs) < m_sequence.endUs) return m_timeline.ClockAt(m_sequence.endUs);
    // Timed, so that it follows what is still on its way.
    Neutralise(nowUs);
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
    const int64_t position = PositionUs(nowUs);
    const std::vector<Handed> dropped = TakeBack();
    m_timeline.anchorClockUs = nowUs;
    m_timeline.anchorSongUs = position;
    m_timeline.speedPercent = percent;
    for (Handed h : dropped) {
        h.dueUs = nowUs;
        Hand(h);
    }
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
        if (h.sysexLength) m_sink.Long(m_sequence.sysex.data() + h.sysexOffset, h.sysexLength, 0);
        else {
            m_sink.Short(h.shortMsg, 0);
            m_device.Apply(h.shortMsg);
        }
        return;
    }
    Handed timed = h;
    timed.dueUs = std::max({h.dueUs, m_lastDueUs, int64_t{1}});
    m_lastDueUs = timed.dueUs;
    if (h.sysexLength) m_sink.Long(m_sequence.sysex.data() + h.sysexOffset, h.sysexLength, timed.dueUs);
    else m_sink.Short(h.shortMsg, timed.dueUs);
    m_pending.push_back(timed);
}

void Scheduler::HandEvent(size_t index, int64_t dueUs)
{
    const TimedEvent& e = m_sequence.events[index];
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
    for (const Handed& h : m_pending) {
        if (h.dueUs < boundary) {
            if (!h.sysexLength) m_device.Apply(h.shortMsg);
            lastPlayed = h.dueUs;
        } else if (h.index != kNotSong) {
            m_next = std::min(m_next, h.index);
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
        if (!h.sysexLength) m_device.Apply(h.shortMsg);
        m_lastPlayedDueUs = h.dueUs;
        m_pending.pop_front();
    }
}

void Scheduler::Chase(size_t end, bool sysex)
{
    // At once: the song's own messages from the point on are due no earlier.
    const int64_t dueUs = 0;
    MidiState state;
    for (size_t i = 0; i < end; ++i) {
        const TimedEvent& e = m_sequence.events[i];
        if (!e.sysexLength) state.Apply(e.shortMsg);
        else if (sysex) Hand({dueUs, kNotSong, 0, e.sysexOffset, e.sysexLength});
    }
    std::vector<uint32_t> msgs;
    state.AppendChase(msgs);
    HandShorts(msgs, dueUs);
}

void Scheduler::Neutralise(int64_t dueUs)
{
    // dueUs 0 (after a take-back, when nothing is on its way): at once.
    // What is still on its way plays before these.
    MidiState projected = m_device;
    for (const Handed& h : m_pending)
        if (!h.sysexLength) projected.Apply(h.shortMsg);
    std::vector<uint32_t> msgs;
    projected.AppendNeutral(msgs);
    HandShorts(msgs, dueUs);
}

}  // namespace korvanel::seq
