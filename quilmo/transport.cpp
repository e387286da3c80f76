// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/transport.h"

#include <algorithm>
#include <vector>

namespace korvanel::seq {
namespace {

constexpr uint32_t Cc(unsigned channel, unsigned controller, unsigned value)
{
    return 0xB0u | channel | controller << 8 | value << 16;
}

// The channel state in force at a point of the song.
struct ChaseState {
    std::array<std::array<int16_t, 120>, 16> controllers;  // -1: never set
    std::array<int16_t, 16> program;
    std::array<int32_t, 16> bend;  // packed data bytes, -1: never set
    ChaseState()
    {
        for (auto& c : controllers) c.fill(-1);
        program.fill(-1);
        bend.fill(-1);
    }
};

}  // namespace

void Transport::Send(const TimedEvent& e)
{
    if (e.sysexLength) {
        m_sink.Long(m_sequence.sysex.data() + e.sysexOffset, e.sysexLength);
        return;
    }
    const uint32_t msg = e.shortMsg;
    const unsigned kind = msg & 0xF0, channel = msg & 0x0F, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    if (kind == 0x90 && d2) m_sounding.set(channel * 128 + d1);
    else if (kind == 0x80 || kind == 0x90) m_sounding.reset(channel * 128 + d1);
    else if (kind == 0xB0 && d1 == 64) m_sustain[channel] = static_cast<uint8_t>(d2);
    m_sink.Short(msg);
}

void Transport::DropAhead(int64_t songUs)
{
    // What went to the sink ahead of its time and has not sounded yet is taken back,
    // so that a resume sends it again.
    if (m_sink.LeadUs() <= 0) return;
    m_sink.DropPending();
    const auto& events = m_sequence.events;
    const auto first = std::upper_bound(events.begin(), events.end(), songUs,
                                        [](int64_t t, const TimedEvent& e) { return t < e.timeUs; });
    const size_t keep = size_t(first - events.begin());
    // The notes those messages would have started or ended are as they were before them:
    // a note whose note-off was taken back still sounds, and is released by a pause.
    for (size_t i = m_next; i-- > keep;) {
        const uint32_t msg = events[i].shortMsg;
        if (events[i].sysexLength) continue;
        const unsigned kind = msg & 0xF0, key = (msg & 0x0F) * 128 + ((msg >> 8) & 0x7F);
        if (kind == 0x90 && ((msg >> 16) & 0x7F)) m_sounding.reset(key);
        else if (kind == 0x80 || kind == 0x90) m_sounding.set(key);
    }
    m_next = std::min(m_next, keep);
}

void Transport::ReleaseSounding()
{
    for (unsigned i = 0; i < 16 * 128; ++i)
        if (m_sounding.test(i)) m_sink.Short(0x80u | (i / 128) | (i % 128) << 8);
    m_sounding.reset();
    for (unsigned ch = 0; ch < 16; ++ch)
        if (m_sustain[ch] >= 64) m_sink.Short(Cc(ch, 64, 0));
}

void Transport::Chase(int64_t songUs)
{
    const auto& events = m_sequence.events;
    const auto end = std::lower_bound(events.begin(), events.end(), songUs,
                                      [](const TimedEvent& e, int64_t t) { return e.timeUs < t; });
    ChaseState state;
    for (auto it = events.begin(); it != end; ++it) {
        if (it->sysexLength) {
            m_sink.Long(m_sequence.sysex.data() + it->sysexOffset, it->sysexLength);
            continue;
        }
        const uint32_t msg = it->shortMsg;
        const unsigned kind = msg & 0xF0, ch = msg & 0x0F, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
        if (kind == 0xB0 && d1 < 120) state.controllers[ch][d1] = static_cast<int16_t>(d2);
        else if (kind == 0xB0 && d1 == 121) {
            // Reset all controllers: what came before no longer holds.
            state.controllers[ch].fill(-1);
            state.bend[ch] = -1;
        } else if (kind == 0xC0) state.program[ch] = static_cast<int16_t>(d1);
        else if (kind == 0xE0) state.bend[ch] = static_cast<int32_t>(d1 | d2 << 8);
    }
    for (unsigned ch = 0; ch < 16; ++ch) {
        auto& c = state.controllers[ch];
        for (unsigned bank : {0u, 32u})
            if (c[bank] >= 0) m_sink.Short(Cc(ch, bank, unsigned(c[bank])));
        if (state.program[ch] >= 0) m_sink.Short(0xC0u | ch | unsigned(state.program[ch]) << 8);
        for (unsigned n = 0; n < 120; ++n) {
            if (n == 0 || n == 32 || c[n] < 0) continue;
            m_sink.Short(Cc(ch, n, unsigned(c[n])));
            if (n == 64) m_sustain[ch] = static_cast<uint8_t>(c[n]);
        }
        if (state.bend[ch] >= 0) m_sink.Short(0xE0u | ch | unsigned(state.bend[ch]) << 8);
    }
    m_next = size_t(end - events.begin());
}

void Transport::Start(int64_t startUs, int64_t nowUs)
{
    startUs = std::clamp<int64_t>(startUs, 0, m_sequence.endUs);
    m_paused = m_ended = false;
    m_sounding.reset();
    m_sustain.fill(0);
    m_next = 0;
    if (startUs > 0) Chase(startUs);
    m_originUs = nowUs - startUs;
}

std::optional<int64_t> Transport::Process(int64_t nowUs)
{
    if (m_paused || m_ended) return std::nullopt;
    const int64_t songNow = nowUs - m_originUs;
    const auto& events = m_sequence.events;
    // A sink with a lead takes messages that much early, each with its due time.
    const int64_t lead = m_sink.LeadUs();
    while (m_next < events.size() && events[m_next].timeUs <= songNow + lead) {
        if (lead > 0) m_sink.DueAt(m_originUs + events[m_next].timeUs);
        Send(events[m_next++]);
    }
    if (lead > 0) m_sink.DueAt(0);
    if (m_next < events.size()) return m_originUs + events[m_next].timeUs - lead;
    // After the last message the song still lasts until its end of track.
    if (songNow < m_sequence.endUs) return m_originUs + m_sequence.endUs;
    m_ended = true;
    return std::nullopt;
}

void Transport::Pause(int64_t nowUs)
{
    if (m_paused || m_ended) return;
    m_pausedUs = PositionUs(nowUs);
    m_paused = true;
    DropAhead(m_pausedUs);
    ReleaseSounding();
}

void Transport::Resume(int64_t nowUs)
{
    if (!m_paused) return;
    m_paused = false;
    m_originUs = nowUs - m_pausedUs;
    for (unsigned ch = 0; ch < 16; ++ch)
        if (m_sustain[ch] >= 64) m_sink.Short(Cc(ch, 64, m_sustain[ch]));
}

void Transport::Seek(int64_t songUs, int64_t nowUs)
{
    const bool paused = m_paused;
    m_sink.DropPending();
    ReleaseSounding();
    Start(songUs, nowUs);
    if (paused) {
        m_pausedUs = PositionUs(nowUs);
        m_paused = true;  // a chased sustain pedal is pressed again at resume
    }
}

int64_t Transport::PositionUs(int64_t nowUs) const
{
    if (m_ended) return m_sequence.endUs;
    if (m_paused) return m_pausedUs;
    return std::clamp<int64_t>(nowUs - m_originUs, 0, m_sequence.endUs);
}

}  // namespace korvanel::seq
