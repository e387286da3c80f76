// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monotonic clock in microseconds, the default clock of timed MIDI sends.
#include <chrono>
#include <cstdint>

namespace korvanel::midi {

inline int64_t SteadyClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace korvanel::midi
