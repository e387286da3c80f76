// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail listing read a line at a time from the song, for the dialog's list: the
// same lines as BuildListing, but only the header and track heading lines are kept;
// an event's line is made when it is asked for (the list asks only for the rows it
// draws). So a song of millions of events opens its listing at once and holds no
// listing in memory. The song must outlive the view and stay unchanged.
// Plain C++ (no toolkit). Error policy as BuildListing's.
#include <cstddef>
#include <string>
#include <vector>

#include "document/song.h"
#include "sarbelin/listing.h"

namespace korvanel {

class ListingView {
public:
    ListingView() = default;
    // Measures every line once (on a few threads for a large song) to find the longest.
    ListingView(const std::string& path, const CSong& song);

    size_t LineCount() const { return m_lineCount; }
    // Line i's CP932 bytes, without its CR LF.
    std::string Line(size_t i) const;
    // Index of the line with the most bytes, the first of them (0 when there are none).
    size_t LongestLine() const { return m_longest; }

private:
    struct TrackLines {
        const CMIDITrack* track = nullptr;
        size_t heading = 0;  // the line index of its heading; its events follow
    };

    const CSong* m_song = nullptr;
    Listing m_fixed;  // the header lines, then each track's heading
    size_t m_headerLines = 0;
    std::vector<TrackLines> m_tracks;
    size_t m_lineCount = 0;
    size_t m_longest = 0;
};

}  // namespace korvanel
