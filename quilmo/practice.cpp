// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/practice.h"

#include <algorithm>

namespace korvanel::seq {
namespace {

constexpr uint32_t Cc(unsigned channel, unsigned number, unsigned value)
{
    return 0xB0u | channel | number << 8 | value << 16;
}

constexpr unsigned kHoldingPedals[] = {64, 66};

bool Flag(const std::vector<bool>& flags, size_t i)
{
    return i < flags.size() && flags[i];
}

}  // namespace

bool TrackMix::Silent(size_t track) const
{
    if (Flag(muted, track)) return true;
    const bool anySolo = std::find(soloed.begin(), soloed.end(), true) != soloed.end();
    return anySolo && !Flag(soloed, track);
}

bool TrackMix::AnySilent(size_t tracks) const
{
    for (size_t t = 0; t < tracks; ++t)
        if (Silent(t)) return true;
    return false;
}

void TrackHolds::NoteOff(unsigned channel, unsigned key)
{
    for (auto& notes : m_notes) notes.reset(channel * 128 + key);
}

void TrackHolds::Apply(size_t track, uint32_t msg)
{
    const unsigned kind = msg & 0xF0, ch = msg & 0x0F, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    if (kind == 0x90 && d2 != 0) {
        if (m_notes.size() <= track) m_notes.resize(track + 1);
        m_notes[track].set(ch * 128 + d1);
        return;
    }
    if (kind == 0xB0 && (d1 == 64 || d1 == 66)) {
        // The track whose pedal-down the device holds; a release by anyone ends it.
        m_pedalHolder[ch][d1 == 66] = d2 >= 64 ? int32_t(track) + 1 : 0;
        return;
    }
    ApplyOwn(msg);
}

void TrackHolds::ApplyOwn(uint32_t msg)
{
    const unsigned kind = msg & 0xF0, ch = msg & 0x0F, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
        NoteOff(ch, d1);
    } else if (kind == 0xB0 && (d1 == 120 || d1 == 123)) {
        for (unsigned key = 0; key < 128; ++key) NoteOff(ch, key);
    } else if (kind == 0xB0 && (d1 == 64 || d1 == 66) && d2 < 64) {
        m_pedalHolder[ch][d1 == 66] = 0;
    } else if (kind == 0xB0 && d1 == 121) {
        m_pedalHolder[ch] = {0, 0};
    }
}

void TrackHolds::AppendRelease(const TrackMix& before, const TrackMix& after, const MidiState& device,
                               std::vector<uint32_t>& out) const
{
    std::bitset<16> released;
    for (size_t t = 0; t < m_notes.size(); ++t) {
        if (before.Silent(t) || !after.Silent(t)) continue;
        for (unsigned ch = 0; ch < 16; ++ch)
            for (unsigned key = 0; key < 128; ++key)
                if (m_notes[t].test(ch * 128 + key) && device.Sounding(ch, key)) {
                    out.push_back(0x80u | ch | key << 8);
                    released.set(ch);
                }
    }
    for (unsigned ch = 0; ch < 16; ++ch) {
        if (!released.test(ch)) continue;
        for (unsigned p = 0; p < 2; ++p) {
            const int32_t holder = m_pedalHolder[ch][p];
            const unsigned pedal = kHoldingPedals[p];
            if (holder > 0 && device.Controller(ch, pedal) >= 64 && after.Silent(size_t(holder - 1)))
                out.push_back(Cc(ch, pedal, 0));
        }
    }
}

std::vector<uint32_t> PanicMessages()
{
    std::vector<uint32_t> out;
    for (unsigned ch = 0; ch < 16; ++ch) {
        out.push_back(Cc(ch, 123, 0));
        for (unsigned pedal : {64u, 66u, 67u}) out.push_back(Cc(ch, pedal, 0));
        out.push_back(Cc(ch, 121, 0));
        out.push_back(0xE0u | ch | 0x40u << 16);
    }
    return out;
}

}  // namespace korvanel::seq
