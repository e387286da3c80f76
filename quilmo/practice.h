// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What shapes playback for practice without touching the song: a loop between two song
// times, which tracks are muted or soloed (what each track holds on the device is in
// quilmo/track_holds.h), and the panic list.
//
// Plain C++, no toolkit; not thread-safe (the scheduler owns each under its lock).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvanel::seq {

// Song times in microseconds: the loop plays [startUs, endUs) again and again; count
// passes in all (0: until stopped), the song ending at endUs after the last.
struct LoopSpan {
    int64_t startUs = 0;
    int64_t endUs = 0;
    uint32_t count = 0;
    bool operator==(const LoopSpan&) const = default;
};

// Mute and solo by track number (as the song numbers its tracks, from 0). A track is
// silent when it is muted, or when another track is soloed and it is not: a soloed
// track that is also muted stays silent. A silent track's notes are not played; its
// other messages (controllers, programs, bends, system exclusive) still are, so the
// channel is right when it is heard again.
struct TrackMix {
    std::vector<bool> muted, soloed;

    bool Silent(size_t track) const;
    bool operator==(const TrackMix&) const = default;
};

// The panic list: on all 16 channels, all notes off (123), pedals up (64, 66, 67),
// reset all controllers (121), pitch bend centred.
std::vector<uint32_t> PanicMessages();

}  // namespace korvanel::seq
