// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Standard MIDI File reader: the steps of a load, on a byte span held in memory.
// Used through ReadSong (smf.h); declared here so tests can drive single steps.
//
// Error policy: every step returns a load code (or false for "the bytes ran out");
// nothing throws but an allocation that fails. No allocation is ever sized from a
// count in the file before the bytes it counts are known to be there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/event_arrays.h"
#include "document/memory_room.h"
#include "document/passed_bytes.h"
#include "document/song.h"

namespace korvanel {

class CSmfReader {
public:
    // Reads from bytes into song. The song changes only once a header is accepted;
    // arrays says how the tracks' event arrays take their memory.
    CSmfReader(std::span<const uint8_t> bytes, CSong& song, EventArrays& arrays = PlainEventArrays()) noexcept
        : m_bytes(bytes), m_song(song), m_arrays(arrays)
    {}

    // Reads the 14-byte header chunk: 0, or 2, 3 or 5 with the song unchanged.
    int ReadHeaderChunk();
    // Reads the next track chunk and appends it to the song: 1, or 4 or 5. Foreign
    // chunks (any other id of four printable ASCII characters) are skipped on the way.
    int ReadTrackChunk();
    // The start of the next track chunk, as ReadTrackChunk reads it (foreign chunks
    // skipped): 1 with the track's announced length (signed) and Remain() its bytes,
    // or 4 or 5. Its events then follow through ReadEvent while Remain() > 0.
    int ReadTrackStart(int32_t& length);
    // Reads the events of the track whose start was just read, storing none: 0 with the
    // reader where ReadEvent would leave it after the last, or 5 as ReadEvent gives it.
    // With marks, every `every` events (from the first) where the next event starts is
    // noted there, so that a read can start at it (ResumeAt).
    struct Mark {
        size_t pos = 0;
        uint8_t running = 0;  // the running status in effect there
    };
    int SkipTrackEvents(std::vector<Mark>* marks = nullptr, size_t every = 0);
    // The memory a load's ReadTrackChunk would claim for the track whose start was just
    // read (ReserveEvents, GrowEvents and the large events' own bytes, as they claim it
    // from a budget that grants everything), found with SkipTrackEvents' steps.
    struct TrackClaims {
        size_t reserved = 0;     // events of the first reservation
        size_t grown = 0;        // events of every array grown to, together
        uint64_t largeData = 0;  // events' own bytes from kLargeData on, together
        size_t events = 0;       // the events read, as far as the track read cleanly
    };
    int SkipTrackEvents(TrackClaims& claims);
    // The events ReserveEvents asks for at the start of a track's events, before the
    // budget has its say.
    size_t EventsToReserve() const noexcept;
    // Events' own bytes from this many on are claimed from the load's memory budget.
    static constexpr uint32_t kLargeData = uint32_t(1) << 20;
    // Continues inside the track whose body ends at trackEnd, at a mark SkipTrackEvents
    // noted: the next ReadEvent reads the event that starts there.
    void ResumeAt(const Mark& mark, int64_t trackEnd) noexcept
    {
        SeekTo(mark.pos);
        m_trackEnd = trackEnd;
        m_bRunning = mark.running;
    }
    // Where the track chunk being read ends by its announced length.
    int64_t TrackEnd() const noexcept { return m_trackEnd; }
    // Reads one event into track: 0, or 5 when the bytes ran out inside it.
    int ReadEvent(CMIDITrack& track);

    // One byte, counted off the track's remaining length.
    bool ReadByte(uint8_t& b) noexcept;
    // Four bytes through ReadByte, big-endian.
    bool ReadDWord(uint32_t& d) noexcept;
    // A variable-length quantity through ReadByte: any number of bytes, held in 32 bits
    // (higher bits shift out).
    bool ReadVarLen(uint32_t& v) noexcept;

    // Bytes left in the track chunk being read; below 0 after an event that ran past
    // the announced end.
    int64_t Remain() const noexcept { return m_trackEnd - static_cast<int64_t>(m_pos); }
    size_t Position() const noexcept { return m_pos; }
    // Continues at pos (a chunk's start found by ScanTrackChunks).
    void SeekTo(size_t pos) noexcept { m_pos = pos < m_bytes.size() ? pos : m_bytes.size(); }
    // Continues as if this reader had read the track another one read: from where that
    // read ended (pos), with its remaining length (what Remain() gives until the next
    // track's length is read).
    void ContinueAfterTrack(size_t pos, int64_t remain) noexcept
    {
        SeekTo(pos);
        m_trackEnd = static_cast<int64_t>(pos) + remain;
    }
    // Tells passed, now and then between events and at each track's end, how far the
    // read has come: as track (its index among the tracks read side by side), or with
    // kSequential as a read that goes on to the end. Null: nothing told.
    static constexpr size_t kSequential = SIZE_MAX;
    // Event arrays are reserved and grown within budget (shared by the readers of one
    // load); past it the read fails with std::bad_alloc. Null: no bound but the system's.
    void SetMemoryBudget(MemoryBudget* budget) noexcept { m_budget = budget; }
    void SetPassedBytes(PassedBytes* passed, size_t track = kSequential) noexcept
    {
        m_passed = passed;
        m_passedTrack = track;
    }

    // Where the next count track chunks start if each track ends at its announced
    // length: the chunk starts (foreign chunks before a track included) and where each
    // body ends. Stops early at anything a sequential read would not pass cleanly (a
    // bad mark, a length past the file's end). Reads nothing into the song.
    struct TrackChunk {
        size_t start = 0;  // where ReadTrackChunk begins for this track
        size_t end = 0;    // where it ends when the track ends at its announced length
    };
    std::vector<TrackChunk> ScanTrackChunks(size_t count) const;

private:
    // The hot steps run on a copy of the position in a local cursor, so the compiler
    // keeps it in a register while bytes are stored into events.
    struct Cursor {
        const uint8_t* p;
        const uint8_t* end;
    };
    Cursor Here() const noexcept { return {m_bytes.data() + m_pos, m_bytes.data() + m_bytes.size()}; }
    void MoveTo(const Cursor& c) noexcept { m_pos = static_cast<size_t>(c.p - m_bytes.data()); }

    size_t Available() const noexcept { return m_bytes.size() - m_pos; }
    // Bytes read straight from the file: not counted off the track's length.
    bool ReadRaw(uint8_t* out, size_t count) noexcept;
    // The counted bytes of a meta, system or unrecognised event, through ReadByte.
    bool SkipChunkBody(uint32_t length) noexcept;
    void ReserveEvents(CMIDITrack& track) const;
    // The events GrowEvents asks for when an array of size events is full.
    size_t EventsToGrowTo(size_t size) const noexcept;
    template <class Visit>
    int SkipEvents(Visit& visit);
    // Room for more events in a full array (out of the hot loop).
    void GrowEvents(std::vector<CMIDIEvent>& events);
    // Gives the budget back what an array no longer holds: its spare capacity at the
    // track's end, or all of it when the track goes.
    void ReturnToBudget(size_t elements) const noexcept;
    // Every 16384 events of a track: the arrays' policy and passed are told.
    void Progress(std::vector<CMIDIEvent>& events);
    void TellPassed();

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    CSong& m_song;
    EventArrays& m_arrays;
    // Where the track chunk being read ends by its announced length. Every byte read
    // through ReadByte counts off the remaining length, so it is kept as this end
    // rather than as a counter. 64 bits: an event read past the end can take the
    // remainder below the 32-bit range of the song's copy.
    int64_t m_trackEnd = 0;
    // The channel status in effect for running status (0: none), per track.
    uint8_t m_bRunning = 0;
    MemoryBudget* m_budget = nullptr;
    PassedBytes* m_passed = nullptr;
    size_t m_passedTrack = kSequential;
    // Where the track being read starts its events.
    size_t m_bodyStart = 0;
};

}  // namespace korvanel
