// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives back to the system the pages of a file's bytes that a load has passed for good,
// while the load goes on, for a caller that drops the bytes after the load anyway
// (korvanel-cli). The file and the song it becomes are then not held whole at the same
// time: the song grows while the bytes behind the reader go.
//
// What "for good" means: a sequential read never goes back, so everything before its
// position can go. Tracks read side by side are taken in order, and from the first that
// does not end exactly at its announced end the rest is read one after another from
// where that one ended (ReadSong). So the bytes of track i may go only once every track
// before it has ended so; from then on, also those its own read has passed.
//
// Given back means the pages read as zero from then on. Whole pages only, in steps of at
// least kStep bytes (a call makes the system flush the other threads' address caches),
// and in whole huge pages where the buffer may have them (splitting one would keep its
// memory held). Linux only; elsewhere nothing is given back.
//
// Thread use: Reading and Done are called by the threads reading the tracks, each for
// its own track; Passed by the one thread reading sequentially.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace korvanel {

class PassedBytes {
public:
    static constexpr size_t kStep = size_t(256) << 10;

    explicit PassedBytes(std::span<uint8_t> bytes) noexcept;
    PassedBytes(const PassedBytes&) = delete;
    PassedBytes& operator=(const PassedBytes&) = delete;

    // The tracks about to be read side by side: where each one's chunk ends when it ends
    // at its announced length, in track order.
    void ExpectTracks(std::vector<size_t> chunkEnds);
    // The read of track (an index into ExpectTracks' list) has reached pos.
    void Reading(size_t track, size_t pos);
    // The read of track is over; clean: it ended exactly at its chunk's announced end.
    void Done(size_t track, bool clean);
    // A sequential read has reached pos: nothing before it is read again.
    void Passed(size_t pos);

private:
    void GiveBackBefore(size_t pos);  // with m_mutex held

    std::span<uint8_t> m_bytes;
    uintptr_t m_hugeBegin = 0;  // the part of the buffer where huge pages can lie
    uintptr_t m_hugeEnd = 0;
    std::mutex m_mutex;
    std::vector<size_t> m_chunkEnds;
    std::vector<uint8_t> m_state;          // per track: 0 reading, 1 ended cleanly, 2 not
    std::atomic<size_t> m_firstReading{0};  // every track before it ended cleanly
    uintptr_t m_givenBackTo = 0;            // address: the pages before it went (UINTPTR_MAX: none go)
};

}  // namespace korvanel
