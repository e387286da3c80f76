// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of a timed message list handed to quilmo's MIDIOutDirectSong: time in ms
// from the song's start, packed short message (status bits 0-7, data 1 bits 8-15,
// data 2 bits 16-23). {0, 0} ends the list. Plain C++, so code that builds such a list
// needs no toolkit.
#include <cstdint>

struct DirectSongEvent {
    uint32_t dwTime;
    uint32_t dwMsg;
};
static_assert(sizeof(DirectSongEvent) == 8);
