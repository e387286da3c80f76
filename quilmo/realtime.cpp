// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/realtime.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace korvanel::seq {

bool RaiseToRealtime(int priority)
{
    const int lowest = sched_get_priority_min(SCHED_FIFO), highest = sched_get_priority_max(SCHED_FIFO);
    // std::clamp below needs ordered bounds, and either query returns -1 on failure.
    if (lowest < 0 || highest < lowest) return false;
    sched_param param{};
    param.sched_priority = std::clamp(priority, lowest, highest);
    // The call returns an error number, 0 on success, and changes only the calling thread.
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace korvanel::seq
