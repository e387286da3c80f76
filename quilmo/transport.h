// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playing a sequence with a position that can be read, paused, resumed and moved.
// Every call takes the clock's time (microseconds, any origin): the player thread
// passes the monotonic clock's, tests advance a number by hand. Not thread-safe: the
// player guards it with its lock.
//
// A start or a seek sends the state in force at the new point first (chase): system
// exclusive messages before it in file order, then per channel bank select, program,
// the other controllers and the pitch bend, so a song started in the middle sounds as
// it would have. Pause releases every sounding note (and a held sustain pedal, which
// resume presses again); resume continues from the same song time, so at the tempo in
// force there.
//
// Plain C++, no toolkit.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include "quilmo/schedule.h"
#include "quilmo/smf_sequence.h"

namespace korvanel::seq {

class Transport {
public:
    Transport(const Sequence& sequence, MessageSink& sink) : m_sequence(sequence), m_sink(sink) {}

    // Plays from song time startUs (clamped to the song), which is clock time nowUs.
    void Start(int64_t startUs, int64_t nowUs);
    // Sends every message due at nowUs. Returns the clock time of the next message, or
    // nullopt while paused or once the song is over.
    std::optional<int64_t> Process(int64_t nowUs);
    void Pause(int64_t nowUs);
    void Resume(int64_t nowUs);
    // Moves to song time songUs: sounding notes released, state chased; a paused song
    // stays paused there.
    void Seek(int64_t songUs, int64_t nowUs);

    bool Paused() const { return m_paused; }
    bool Ended() const { return m_ended; }
    // Song time at clock time nowUs (within the song), and the tick sounding then.
    int64_t PositionUs(int64_t nowUs) const;
    uint64_t PositionTick(int64_t nowUs) const { return m_sequence.tempo.TickAt(PositionUs(nowUs)); }

private:
    void Send(const TimedEvent& e);
    void Chase(int64_t songUs);
    void ReleaseSounding();
    void DropAhead(int64_t songUs);

    const Sequence& m_sequence;
    MessageSink& m_sink;
    size_t m_next = 0;
    int64_t m_originUs = 0;   // clock time of song time 0
    int64_t m_pausedUs = 0;   // song time where a pause holds
    bool m_paused = false;
    bool m_ended = false;
    std::bitset<16 * 128> m_sounding;
    std::array<uint8_t, 16> m_sustain{};  // last CC 64 value sent per channel
};

}  // namespace korvanel::seq
