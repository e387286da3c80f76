// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/track_holds.h"

namespace korvanel::seq {
namespace {

// Tracks who owns the device's sounding notes and held pedals, so that a mix change can release a
// muted track's share. Apply passes a message to m_device first, then corrects the ownership
// tables from what the device reports. AppendRelease combines those tables with the device state
// to write messages, and changes neither.
constexpr unsigned kHoldingPedals[] = {64, 66};

}  // namespace

void TrackHolds::Apply(size_t track, uint32_t msg)
{
    const unsigned ch = msg & 0x0F;
    // A copy, since the device is about to change; the difference shows which notes this message
    // ended.
    const std::bitset<128> before = m_device.SoundingKeys(ch);
    const int started = m_device.Apply(msg);
    const std::bitset<128>& now = m_device.SoundingKeys(ch);
    if ((before & ~now).any())
        for (auto& notes : m_notes) notes[ch] &= now;
    if (started >= 0 && track != kPlayer) {
        if (m_notes.size() <= track) m_notes.resize(track + 1);
        m_notes[track][ch].set(size_t(started));
    }
    if ((msg & 0xF0) != 0xB0) return;
    const unsigned number = (msg >> 8) & 0x7F;
    // Both pedals are checked on any controller message, because one message can lift both.
    for (unsigned p = 0; p < 2; ++p) {
        const unsigned pedal = kHoldingPedals[p];
        // Lifted (or reset by 121) by anyone: nobody's any more.
        if (!m_device.Down(ch, pedal))
            m_pedalHolder[ch][p] = 0;
        else if (number == pedal && track != kPlayer)
            m_pedalHolder[ch][p] = int32_t(track) + 1;
    }
}

void TrackHolds::AppendRelease(const TrackMix& before, const TrackMix& after, std::vector<uint32_t>& out) const
{
    std::bitset<16> released;
    for (size_t t = 0; t < m_notes.size(); ++t) {
        if (before.Silent(t) || !after.Silent(t)) continue;
        for (unsigned ch = 0; ch < 16; ++ch) {
            const std::bitset<128> held = m_notes[t][ch] & m_device.SoundingKeys(ch);
            if (held.none()) continue;
            for (unsigned key = 0; key < 128; ++key)
                if (held.test(key)) out.push_back(0x80u | ch | key << 8);
            released.set(ch);
        }
    }
    // Pedals are considered only on channels where a note was released above.
    for (unsigned ch = 0; ch < 16; ++ch) {
        if (!released.test(ch)) continue;
        for (unsigned p = 0; p < 2; ++p) {
            const int32_t holder = m_pedalHolder[ch][p];
            const unsigned pedal = kHoldingPedals[p];
            // The holder is stored as track + 1, so 3 means track 2 and 0 means none.
            if (holder > 0 && m_device.Down(ch, pedal) && after.Silent(size_t(holder - 1)))
                out.push_back(0xB0u | ch | pedal << 8);
        }
    }
}

}  // namespace korvanel::seq
