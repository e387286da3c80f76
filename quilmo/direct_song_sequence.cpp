// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/direct_song_sequence.h"

#include <algorithm>

namespace korvanel::seq {

// Turns a list timed in milliseconds into microsecond events whose times never step back: 5, 3, 8
// become 5000, 5000, 8000; null gives none.
Sequence SequenceOfDirectSong(const DirectSongEvent* song)
{
    Sequence s;
    int64_t at = 0;
    for (const DirectSongEvent* e = song; e && !(e->dwTime == 0 && e->dwMsg == 0); ++e) {
        at = std::max<int64_t>(at, int64_t{e->dwTime} * 1000);
        s.events.push_back({at, 0, e->dwMsg, 0, 0});
    }
    s.endUs = at;
    return s;
}

}  // namespace korvanel::seq
