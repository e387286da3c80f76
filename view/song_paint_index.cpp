// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/song_paint_index.h"

#include <algorithm>

#include "document/each_on_threads.h"

namespace korvanel {
namespace {

// From this many events to index, the tracks are indexed on threads.
constexpr size_t kThreadedEvents = size_t(1) << 20;

}  // namespace

// Setting the division to 0 leaves nothing to extend, so the next Sync with a song of nonzero
// division starts every track afresh.
void SongPaintIndex::Reset()
{
    m_division = 0;
    m_tracks.clear();
    m_extents.clear();
}

bool SongPaintIndex::Sync(const CSong& song)
{
    bool changed = false;
    // A step's quarter is time / division, so a new division makes every stored step wrong, not
    // just those of changed tracks.
    if (song.m_wDivision != m_division) {
        Reset();
        m_division = song.m_wDivision;
        changed = true;
    }
    const size_t count = song.m_arrTracks.size();
    if (m_tracks.size() != count) {
        // Entries added here have a null track pointer, which can match no track, so the loop
        // below indexes them from their first event.
        m_tracks.resize(count);
        changed = true;
    }
    std::vector<size_t> stale;  // tracks to index on
    size_t newEvents = 0;
    for (size_t i = 0; i < count; ++i) {
        const CMIDITrack& track = *song.m_arrTracks[i];
        Track& entry = m_tracks[i];
        const size_t size = track.m_arrEvents.size();
        const CMIDIEvent* data = track.m_arrEvents.data();
        // A track counts as unchanged by address, event count and array alone; the events
        // themselves are not compared.
        if (entry.track == &track && entry.covered == size && entry.data == data) continue;
        // Another track, fewer events, or the same count in another array: indexed afresh.
        if (entry.track != &track || size < entry.covered || (size == entry.covered && data != entry.data))
            entry = Track{};
        entry.track = &track;
        // Growth can move the vector's array, so a track that only grew keeps its entry but takes
        // the new address.
        entry.data = data;
        stale.push_back(i);
        newEvents += size - entry.covered;
        changed = true;
    }
    // Each track's entry is its own: a large song's tracks are indexed side by side.
    const auto extend = [&](size_t k) { Extend(m_tracks[stale[k]], *song.m_arrTracks[stale[k]]); };
    // A single track is never split, since each event's time depends on all the deltas before it.
    if (newEvents >= kThreadedEvents && stale.size() >= 2) {
        EachOnThreads(stale.size(), extend);
    } else {
        for (size_t k = 0; k < stale.size(); ++k) extend(k);
    }
    // An extent is the maximum over all tracks, so a change in one of them drops every kept
    // extent.
    if (changed) m_extents.clear();
    return changed;
}

// Resumes at entry.covered from the stored time and last quarter. With division 480 and deltas 0,
// 240, 240, 960 the times are 0, 240, 480, 1440 and the quarters 0, 0, 1, 3, which gives the steps
// (timeBefore, quarter, first) = (0, 0, 0), (240, 1, 2) and (480, 3, 3).
void SongPaintIndex::Extend(Track& entry, const CMIDITrack& track)
{
    const std::vector<CMIDIEvent>& events = track.m_arrEvents;
    const bool open = entry.drawableEnd == entry.covered;  // nothing past the last quarter yet
    const size_t size = events.size();
    int64_t time = entry.time;
    bool ordered = entry.ordered;
    size_t drawableEnd = open ? size : entry.drawableEnd;
    int64_t lastQuarter = entry.steps.empty() ? -1 : entry.steps.back().quarter;
    for (size_t i = entry.covered; i < size; ++i) {
        const int32_t delta = events[i].m_lDelta;
        if (delta < 0) ordered = false;
        const int64_t before = time;
        time += delta;
        // Once an event past kLastQuarter is found, only the time and the ordered flag are still
        // carried on.
        if (!open || drawableEnd != size || m_division == 0) continue;
        const int64_t quarter = time / m_division;
        if (quarter > kLastQuarter) {
            drawableEnd = i;
            continue;
        }
        if (quarter > lastQuarter) {
            entry.steps.push_back(Step{before, int32_t(quarter), uint32_t(i)});
            lastQuarter = quarter;
        }
    }
    entry.covered = size;
    entry.drawableEnd = drawableEnd;
    // Step::first holds 32 bits, so a longer track is marked unordered and is then painted by a
    // walk over all its events.
    entry.ordered = ordered && size <= UINT32_MAX;
    entry.time = time;
}

// With the steps of Extend's example, quarters 1 to 2 give events [2, 3) and timeBefore 240: the
// end is the first step at quarter 3 or later.
SongPaintIndex::Range SongPaintIndex::Find(size_t track, int64_t fromQuarter, int64_t toQuarter) const
{
    const Track& entry = m_tracks[track];
    const auto byQuarter = [](const Step& step, int64_t quarter) { return step.quarter < quarter; };
    const auto from = std::lower_bound(entry.steps.begin(), entry.steps.end(), fromQuarter, byQuarter);
    Range range;
    range.first = from == entry.steps.end() ? entry.drawableEnd : from->first;
    range.timeBefore = from == entry.steps.end() ? 0 : from->timeBefore;
    if (toQuarter < fromQuarter || from == entry.steps.end()) {
        range.end = range.first;
        return range;
    }
    // INT64_MAX means no upper limit and is tested first because adding 1 to it would overflow.
    const auto to = toQuarter == INT64_MAX ? entry.steps.end()
                                           : std::lower_bound(from, entry.steps.end(), toQuarter + 1, byQuarter);
    range.end = to == entry.steps.end() ? entry.drawableEnd : to->first;
    return range;
}

// Line height and first line belong to the key because both shift every mark's y. The pointer goes
// into m_extents, so it holds only until the next KeepExtent, Sync or Reset.
const SongPaintIndex::Extent* SongPaintIndex::FindExtent(unsigned zoomX, unsigned zoomY, int lineHeight,
                                                         int firstLine) const
{
    for (const Extent& e : m_extents)
        if (e.zoomX == zoomX && e.zoomY == zoomY && e.lineHeight == lineHeight && e.firstLine == firstLine) return &e;
    return nullptr;
}

void SongPaintIndex::KeepExtent(const Extent& extent)
{
    constexpr size_t kKept = 16;  // every zoom pair the commands reach is far fewer
    // The oldest entry goes first; losing one only costs measuring that zoom again.
    if (m_extents.size() >= kKept) m_extents.erase(m_extents.begin());
    m_extents.push_back(extent);
}

}  // namespace korvanel
