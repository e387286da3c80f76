// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The direct song's list (interfaces/direct_song.h) as a sequence the scheduler plays.
// Plain C++, no toolkit.
#include "interfaces/direct_song.h"
#include "quilmo/smf_sequence.h"

namespace korvanel::seq {

// The entries up to the first {0, 0}, in list order; an entry timed before the one
// ahead of it goes at that one's time (it is late, not earlier). The song ends with its
// last entry.
Sequence SequenceOfDirectSong(const DirectSongEvent* song);

}  // namespace korvanel::seq
