// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives back to the system the pages of a file's bytes that a load has passed, while the
// load goes on, for a caller that drops the bytes after the load anyway (korvanel-cli).
// The file and the song it becomes are then not held whole at the same time: the song
// grows while the bytes behind the reader go.
//
// A sequential read never goes back, so everything before its position can go. Tracks
// read side by side are taken in order, and from the first that does not end exactly at
// its announced end the rest is read one after another from where that one ended
// (ReadSong), over bytes that belong to the tracks after it. Two rules:
//  - Safely: the bytes of a track go only once every track before it has ended so (then
//    also those its own read has passed). No read ever needs a byte that went.
//  - Ahead: each track's bytes go as soon as its own read has passed them. When a track
//    then does not end at its announced end and bytes after that end went already, the
//    read cannot go on (GoneFrom tells): the caller reads the file again and loads it
//    with Safely. The tracks all end at their ends in any file a program wrote whole.
//
// Given back means the pages read as zero from then on. The buffer is seen as cells of
// kStep bytes (a call makes the system flush the other threads' address caches, so not
// page by page); where huge pages may lie, a whole huge page goes at once or not at all
// (splitting one would keep its memory held). A cell goes once every byte of it was
// passed. Linux only; elsewhere nothing goes.
//
// Thread use: Reading and Done are called by the threads reading the tracks, each for
// its own track; Passed and GoneFrom by the one thread reading before or after them.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace korvanel {

class PassedBytes {
public:
    enum class Rule { Safely, Ahead };
    static constexpr size_t kStep = size_t(256) << 10;

    PassedBytes(std::span<uint8_t> bytes, Rule rule);
    PassedBytes(const PassedBytes&) = delete;
    PassedBytes& operator=(const PassedBytes&) = delete;

    // The tracks about to be read side by side: where each one's chunk starts and where
    // it ends when the track ends at its announced length, in track order, one after
    // another (a chunk starts where the one before ends).
    void ExpectTracks(const std::vector<size_t>& starts, const std::vector<size_t>& ends);
    // The read of track (an index into ExpectTracks' lists) has reached pos.
    void Reading(size_t track, size_t pos);
    // The read of track is over; clean: it ended exactly at its chunk's announced end.
    void Done(size_t track, bool clean);
    // A sequential read has reached pos: nothing before it is read again.
    void Passed(size_t pos);
    // Whether a byte from pos on went (a read from there would see zeros).
    bool GoneFrom(size_t pos);
    Rule GetRule() const noexcept { return m_rule; }

private:
    bool Covered(size_t from, size_t to) const;  // every byte of [from, to) was passed
    void TryCells(size_t from, size_t to);       // gives back what went over [from, to)
    size_t CellStart(size_t cell) const;         // as offsets into the buffer, clipped
    size_t CellOf(size_t pos) const;

    std::span<uint8_t> m_bytes;
    Rule m_rule;
    uintptr_t m_gridBase = 0;  // address of cell 0 (aligned to kStep)
    size_t m_firstWhole = 0;   // offset of the first whole page (the first holds the
    size_t m_lastWhole = 0;    // allocator's record of the block); end of the last
    size_t m_hugeBegin = 0;    // offsets of the part where huge pages can lie
    size_t m_hugeEnd = 0;
    std::mutex m_mutex;
    std::vector<uint8_t> m_gone;                 // per cell
    std::vector<size_t> m_starts, m_ends, m_at;  // per track: chunk, how far read
    std::vector<uint8_t> m_state;                // per track: 0 reading, 1 ended cleanly, 2 not
    size_t m_firstReading = 0;                   // every track before it ended cleanly
    size_t m_sequential = 0;                     // a sequential read is past this
    bool m_off = false;                          // the system refused: nothing more goes
};

}  // namespace korvanel
