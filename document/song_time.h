// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a song's ticks lie in time: the one place that turns ticks into microseconds
// and back. Formats 0 and 1 share one tempo map made from every track's tempo events;
// format 2 plays its tracks one after another, each from 120 beats a minute until its
// own tempo events say otherwise, so its ticks are counted on from track to track.
// A track ends at its end-of-track event (or its last event).
//
// Plain C++, no toolkit. Times are integer microseconds from the song's start.
#include <cstdint>
#include <string>
#include <vector>

#include "document/song.h"

namespace korvanel {

// Tick-to-time conversion: tempo changes at tick positions. Each time is computed from
// the tempo segment it falls in, never by summing rounded steps. A division with the
// top bit set is SMPTE time (frames per second and ticks per frame), which ignores tempo.
class TempoMap {
public:
    TempoMap() : TempoMap(0) {}
    explicit TempoMap(uint16_t division);
    // False for a division that gives no time scale (0, or SMPTE with a zero field).
    bool HasTimeScale() const { return m_ticksPerQuarter || m_ticksPerSecond; }
    // Tempo (microseconds per quarter note) from tick on; changes must come in tick order.
    // A tempo of 0 would stop time and is ignored.
    void SetTempo(uint64_t tick, uint32_t usPerQuarter);
    int64_t TimeUs(uint64_t tick) const;
    // The last tick whose time is not after timeUs (0 for times before the start).
    uint64_t TickAt(int64_t timeUs) const;
    // Tempo in force at tick.
    uint32_t TempoAt(uint64_t tick) const;

private:
    struct Segment {
        uint64_t tick;
        int64_t timeUs;
        uint32_t usPerQuarter;
    };
    const Segment& SegmentAtTick(uint64_t tick) const;
    std::vector<Segment> m_segments;
    uint32_t m_ticksPerQuarter = 0;  // metrical division
    uint32_t m_ticksPerSecond = 0;   // SMPTE division: frames per second x ticks per frame
    bool m_dropFrame = false;        // 29.97 frames per second
};

// The song's clock: its tempo map, where each track starts in the map's ticks (all 0
// but in format 2) and where the song ends.
struct SongTime {
    TempoMap map;
    std::vector<uint64_t> trackStart;  // per track of the song, in the map's ticks
    uint64_t endTick = 0;
    int64_t endUs = 0;
};

SongTime MakeSongTime(const CSong& song);

// "m:ss.s" (minutes, seconds and tenths, truncated); minutes grow as needed.
std::string FormatSongClock(int64_t us);

}  // namespace korvanel
