// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a device holds as it plays (MidiState), and which of the song's tracks holds it:
// the track that started each sounding note, and the track whose pedal-down (64
// sustain, 66 sostenuto) holds each pedal, so that muting a track releases exactly its
// own. The notes a track holds are only ever ones the device still sounds: whatever
// ends a note there (MidiState::Apply says what does) ends it for every track.
//
// Plain C++, no toolkit; not thread-safe (the scheduler owns one under its lock). Apply
// allocates only for a track beyond the count given at construction.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quilmo/midi_state.h"
#include "quilmo/practice.h"

namespace korvanel::seq {

class TrackHolds {
public:
    // A message the player made itself (the neutral end, a chase no track is credited with).
    static constexpr size_t kPlayer = static_cast<size_t>(-1);

    explicit TrackHolds(size_t tracks = 0) : m_notes(tracks) {}

    // A message the device plays, of the song's track (or kPlayer). A track's pedal-down
    // makes the pedal that track's; a pedal-down of the player's leaves it whose it was.
    void Apply(size_t track, uint32_t msg);
    const MidiState& Device() const { return m_device; }

    // What releases the tracks that are heard under before and silent under after:
    // a note-off for each note such a track started that the device still sounds, then
    // on those channels each holding pedal the device holds down, when the track that
    // put it down is silent too (a pedal an audible track holds stays down).
    void AppendRelease(const TrackMix& before, const TrackMix& after, std::vector<uint32_t>& out) const;

private:
    MidiState m_device;
    std::vector<std::array<std::bitset<128>, 16>> m_notes;   // by track, by channel
    std::array<std::array<int32_t, 2>, 16> m_pedalHolder{};  // by channel, 64 and 66: track + 1; 0: none
};

}  // namespace korvanel::seq
