// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What shapes playback for practice without touching the song: a loop between two song
// times, which tracks are muted or soloed, the notes and pedals each track holds on
// the device (so that muting a track releases exactly its own), and the panic list.
//
// Plain C++, no toolkit; not thread-safe (the scheduler owns each under its lock).
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quilmo/midi_state.h"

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
    bool AnySilent(size_t tracks) const;
    bool operator==(const TrackMix&) const = default;
};

// Which track started each note sounding on the device, and which track last put each
// holding pedal (64 sustain, 66 sostenuto) down on each channel. Fed with the messages
// as the device plays them.
class TrackHolds {
public:
    // A message of the song's track.
    void Apply(size_t track, uint32_t msg);
    // A message the player made itself (a note-off or reset of the neutral end).
    void ApplyOwn(uint32_t msg);
    // What releases the tracks that are heard under before and silent under after:
    // a note-off for each note such a track started that device still sounds, then on
    // those channels each holding pedal that device holds down, when the track that
    // put it down is silent too (a pedal an audible track holds stays down).
    void AppendRelease(const TrackMix& before, const TrackMix& after, const MidiState& device,
                       std::vector<uint32_t>& out) const;

private:
    static constexpr size_t kNotes = 16 * 128;
    void NoteOff(unsigned channel, unsigned key);
    std::vector<std::bitset<kNotes>> m_notes;                // by track
    std::array<std::array<int32_t, 2>, 16> m_pedalHolder{};  // track + 1; 0: none
};

// The panic list: on all 16 channels, all notes off (123), pedals up (64, 66, 67),
// reset all controllers (121), pitch bend centred.
std::vector<uint32_t> PanicMessages();

}  // namespace korvanel::seq
