// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Realtime scheduling for the thread that hands timed messages over.

namespace korvanel::seq {

// The calling thread asks for SCHED_FIFO at a priority below the JACK server's own
// threads (which run at 70 here, their clients a little below), so the audio keeps
// its precedence. False when the system refuses (no privilege, no rtprio limit): the
// thread goes on at its normal priority.
bool RaiseToRealtime(int priority = 40);

}  // namespace korvanel::seq
