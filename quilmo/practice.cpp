// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/practice.h"

#include <algorithm>

namespace korvanel::seq {
namespace {

constexpr uint32_t Cc(unsigned channel, unsigned number, unsigned value)
{
    // The status goes in the low byte, then number, then value: channel 2, number 64, value 0
    // packs to 0x40B2.
    return 0xB0u | channel | number << 8 | value << 16;
}

bool Flag(const std::vector<bool>& flags, size_t i)
{
    // Tracks past the end read as unset, so short or empty lists are valid.
    return i < flags.size() && flags[i];
}

}  // namespace

bool TrackMix::Silent(size_t track) const
{
    if (Flag(muted, track)) return true;
    const bool anySolo = std::find(soloed.begin(), soloed.end(), true) != soloed.end();
    return anySolo && !Flag(soloed, track);
}

std::vector<uint32_t> PanicMessages()
{
    std::vector<uint32_t> out;
    for (unsigned ch = 0; ch < 16; ++ch) {
        out.push_back(Cc(ch, 123, 0));
        for (unsigned pedal : {64u, 66u, 67u}) out.push_back(Cc(ch, pedal, 0));
        out.push_back(Cc(ch, 121, 0));
        // The high data byte 0x40 gives 64 * 128 = 8192, the centre of the 14-bit bend.
        out.push_back(0xE0u | ch | 0x40u << 16);
    }
    return out;
}

}  // namespace korvanel::seq
