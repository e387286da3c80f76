// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each track's events fall on the picture's time axis, so that a paint visits only
// the events whose marks can reach the area it covers, and the picture's extents are
// measured once per zoom instead of at every paint. A mark's x is its quarter note
// times the horizontal zoom, and nothing is drawn past quarter kLastQuarter at any zoom
// of 1 or more; within a track whose deltas are never negative the quarters never
// decrease, so the events of a range of quarters are one run of the track.
// Plain C++: no toolkit include. UI thread only (or one thread per index); Sync may
// index a large song's tracks on helper threads of its own, done when it returns. Once
// a paint has brought it up to date with its song and kept the extent of its zoom, other
// paints of the same song and zoom only read it, and may share it side by side.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/song.h"

namespace korvanel {

class SongPaintIndex {
public:
    // The last quarter note that can carry a mark: x = quarter * zoomX, and x + 5 must
    // not pass the picture's right edge (5500) for a zoom of 1 or more.
    static constexpr int64_t kLastQuarter = 5495;

    // The first event of the track at quarter note `quarter` or later, and the track's
    // time just before it.
    struct Step {
        int64_t timeBefore = 0;
        int32_t quarter = 0;
        uint32_t first = 0;
    };
    struct Track {
        const CMIDITrack* track = nullptr;
        const CMIDIEvent* data = nullptr;  // the event array as last seen
        size_t covered = 0;                // events looked at
        size_t drawableEnd = 0;            // first event past kLastQuarter (covered if none)
        bool ordered = true;               // no negative delta: the quarters never decrease
        int64_t time = 0;                  // sum of the deltas of the covered events
        std::vector<Step> steps;           // only quarters that hold events, ascending
    };
    // Events [first, end) of one track, and the track's time before `first`.
    struct Range {
        size_t first = 0;
        size_t end = 0;
        int64_t timeBefore = 0;
    };
    // The maxima that every event of the indexed tracks gives a full paint with these
    // values; maxX/maxY are INT32_MIN when no event counts.
    struct Extent {
        unsigned zoomX = 0, zoomY = 0;
        int lineHeight = 0, firstLine = 0;
        int maxX = 0, maxY = 0;
    };

    // Brings the index up to date with the song: tracks that are new or replaced are
    // indexed afresh, tracks that grew are indexed on from where they were (events are
    // only ever appended to a track the program holds). True when anything changed;
    // the extents measured so far are then dropped. Reset() when the song is replaced.
    bool Sync(const CSong& song);
    void Reset();

    size_t TrackCount() const { return m_tracks.size(); }
    const Track& At(size_t track) const { return m_tracks[track]; }
    // True when the track's events can be found by quarter note.
    bool Usable(size_t track) const { return m_division != 0 && m_tracks[track].ordered; }
    // The events of a usable track whose quarter lies in [fromQuarter, toQuarter].
    Range Find(size_t track, int64_t fromQuarter, int64_t toQuarter) const;

    // Measured extents kept for the zooms seen so far (the painter measures them).
    const Extent* FindExtent(unsigned zoomX, unsigned zoomY, int lineHeight, int firstLine) const;
    void KeepExtent(const Extent& extent);

private:
    void Extend(Track& entry, const CMIDITrack& track);

    uint16_t m_division = 0;
    std::vector<Track> m_tracks;
    std::vector<Extent> m_extents;
};

}  // namespace korvanel
