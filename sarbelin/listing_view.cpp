// SPDX-License-Identifier: GPL-3.0-or-later
#include "sarbelin/listing_view.h"

#include <algorithm>

#include "document/each_on_threads.h"
#include "sarbelin/event_line.h"
#include "sarbelin/listing_texts.h"

namespace korvanel {
namespace {

// The longest line of a run of events: its length and its index among them (the first
// of the longest).
struct Longest {
    size_t length = 0;
    size_t index = 0;
    // Tells an empty run from one whose longest line has length 0; the merge skips a result
    // without it.
    bool any = false;
};

Longest LongestEventLine(const CMIDIEvent* events, size_t count)
{
    const ListingTexts& texts = Cp932Texts();
    // Each line overwrites the one before; only the distance to the returned end pointer is used.
    char scratch[kMaxEventLineBytes];
    Longest longest;
    for (size_t i = 0; i < count; ++i) {
        const auto length = static_cast<size_t>(WriteEventLine(scratch, events[i], texts) - scratch);
        // Strictly greater, so the first of equals stays: lengths 40, 52, 52 give index 1.
        if (!longest.any || length > longest.length) longest = {length, i, true};
    }
    return longest;
}

}  // namespace

ListingView::ListingView(const std::string& path, const CSong& song) : m_song(&song)
{
    // The header and headings: the listing of the same song without its events.
    CSong shell;
    shell.m_wFormat = song.m_wFormat;
    shell.m_wTrackCount = song.m_wTrackCount;
    shell.m_wDivision = song.m_wDivision;
    size_t events = 0;
    for (const auto& track : song.m_arrTracks) {
        if (!track) continue;  // as BuildListing: the document never holds an empty slot
        auto heading = std::make_unique<CMIDITrack>();
        heading->m_lLength = track->m_lLength;
        shell.m_arrTracks.push_back(std::move(heading));
        events += track->m_arrEvents.size();
    }
    m_fixed = BuildListing(path, shell);
    m_headerLines = m_fixed.LineCount() - shell.m_arrTracks.size();
    size_t line = m_headerLines;
    for (const auto& track : song.m_arrTracks) {
        if (!track) continue;
        m_tracks.push_back({track.get(), line});
        line += 1 + track->m_arrEvents.size();
    }
    m_lineCount = line;

    // The longest line: the fixed lines', then every event's, measured in slices of
    // the events on a few threads; the first line of the greatest length wins.
    size_t bestLength = 0;
    size_t best = 0;
    for (size_t i = 0; i < m_fixed.LineCount(); ++i) {
        const size_t length = m_fixed.Line(i).size();
        const size_t index = i < m_headerLines ? i : m_tracks[i - m_headerLines].heading;
        if (length > bestLength || (length == bestLength && index < best)) {
            bestLength = length;
            best = index;
        }
    }
    struct Slice {
        size_t track = 0, from = 0, count = 0;
        Longest result;
    };
    constexpr size_t kSliceEvents = 1 << 18;
    std::vector<Slice> slices;
    for (size_t t = 0; t < m_tracks.size(); ++t)
        for (size_t from = 0; from < m_tracks[t].track->m_arrEvents.size(); from += kSliceEvents)
            slices.push_back({t, from, std::min(kSliceEvents, m_tracks[t].track->m_arrEvents.size() - from), {}});
    // A small song is measured on the caller's thread alone.
    const unsigned most = events < 4 * kSliceEvents ? 1 : 8;
    EachOnThreads(
        slices.size(),
        [&](size_t s) {
            Slice& slice = slices[s];
            slice.result = LongestEventLine(m_tracks[slice.track].track->m_arrEvents.data() + slice.from, slice.count);
        },
        most);
    for (const Slice& slice : slices) {
        if (!slice.result.any) continue;
        const size_t index = m_tracks[slice.track].heading + 1 + slice.from + slice.result.index;
        if (slice.result.length > bestLength || (slice.result.length == bestLength && index < best)) {
            bestLength = slice.result.length;
            best = index;
        }
    }
    m_longest = best;
}

std::string ListingView::Line(size_t i) const
{
    if (i >= m_lineCount) return {};
    if (i < m_headerLines) return std::string(m_fixed.Line(i));
    const auto after = std::upper_bound(m_tracks.begin(), m_tracks.end(), i,
                                        [](size_t line, const TrackLines& t) { return line < t.heading; });
    // Cannot go below zero: i is at least m_headerLines, which is the first track's heading.
    const size_t t = static_cast<size_t>(after - m_tracks.begin()) - 1;
    if (i == m_tracks[t].heading) return std::string(m_fixed.Line(m_headerLines + t));
    return EventLine(m_tracks[t].track->m_arrEvents[i - m_tracks[t].heading - 1]);
}

}  // namespace korvanel
