// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/schedule.h"

#include <chrono>

namespace korvanel::seq {

int64_t SteadyClock::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SteadyClock::WaitUntil(int64_t deadlineUs, WakeSignal& wake)
{
    // A pending notification is checked before the deadline, so the result is false even when
    // deadlineUs has already passed.
    return WaitOnSteadyClock([this] { return NowUs(); }, deadlineUs, wake);
}

}  // namespace korvanel::seq
