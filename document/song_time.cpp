// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/song_time.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "document/each_on_threads.h"

namespace korvanel {
namespace {

bool IsEndOfTrack(const CMIDIEvent& e)
{
    return e.m_bStatus == 0xFF && e.m_bData1 == 0x2F;
}
bool IsTempo(const CMIDIEvent& e)
{
    // TempoValue reads three bytes without checking, so a shorter tempo event is passed over here.
    return e.m_bStatus == 0xFF && e.m_bData1 == 0x51 && e.m_arrData.size() >= 3;
}
uint32_t TempoValue(const CMIDIEvent& e)
{
    // Microseconds per quarter note, big-endian: 07 A1 20 gives 500000.
    return uint32_t{e.m_arrData[0]} << 16 | uint32_t{e.m_arrData[1]} << 8 | e.m_arrData[2];
}

struct TempoChange {
    uint64_t tick;
    uint32_t usPerQuarter;
};

// What the scan of one track yields; ticks count from the track's own start.
struct TrackTimes {
    std::vector<TempoChange> tempos;
    uint64_t endTick = 0;
};

// Songs of this many events have their tracks looked at on threads.
constexpr size_t kThreadedEvents = size_t(1) << 20;

}  // namespace

TempoMap::TempoMap(uint16_t division)
{
    if (division & 0x8000) {
        // The high byte is the frame rate as a negative number: 0xE728 gives 25 frames of 40
        // ticks, 1000 ticks a second.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        // Rate 29 is counted as 30 frames here; TimeUs and TickAt stretch the result by 1001/1000,
        // so at 80 ticks a frame tick 2400 falls at 1001000 us.
        m_dropFrame = fps == 29;
        if (fps > 0 && ticksPerFrame > 0)
            m_ticksPerSecond = static_cast<uint32_t>((m_dropFrame ? 30 : fps) * ticksPerFrame);
    } else {
        m_ticksPerQuarter = division;
    }
    m_segments.push_back({0, 0, 500000});  // 120 beats a minute until told otherwise
}

// Call in ascending tick order: segments are only appended, and the lookups search them by halves.
void TempoMap::SetTempo(uint64_t tick, uint32_t usPerQuarter)
{
    // A tempo of 0 would become a divisor in TickAt; the tempo before it stays in effect.
    if (usPerQuarter == 0) return;
    // Taken before the new segment goes in, so the time up to tick is reckoned at the earlier
    // tempos.
    const int64_t at = TimeUs(tick);
    // Of several changes at one tick the last wins; the start time stays the same, as no ticks lie
    // between them.
    if (m_segments.back().tick == tick) m_segments.pop_back();
    m_segments.push_back({tick, at, usPerQuarter});
}

const TempoMap::Segment& TempoMap::SegmentAtTick(uint64_t tick) const
{
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                               [](uint64_t t, const Segment& s) { return t < s.tick; });
    // There is always a segment before it: the constructor puts one at tick 0, and a change at
    // tick 0 replaces that one.
    return *std::prev(it);
}

uint32_t TempoMap::TempoAt(uint64_t tick) const
{
    return SegmentAtTick(tick).usPerQuarter;
}

int64_t TempoMap::TimeUs(uint64_t tick) const
{
    if (m_ticksPerSecond) {
        // SMPTE time ignores tempo; drop-frame runs at 30000/1001 frames per second.
        const unsigned __int128 t = tick;
        const unsigned __int128 num = m_dropFrame ? 1'001'000'000u : 1'000'000u;
        const unsigned __int128 den = m_dropFrame ? uint64_t{m_ticksPerSecond} * 1000 : m_ticksPerSecond;
        return static_cast<int64_t>(t * num / den);
    }
    if (!m_ticksPerQuarter) return 0;
    const Segment& s = SegmentAtTick(tick);
    const unsigned __int128 ticks = tick - s.tick;
    return s.timeUs + static_cast<int64_t>(ticks * s.usPerQuarter / m_ticksPerQuarter);
}

// The inverse of TimeUs. At 480 ticks and 500000 us a quarter, tick 1 falls at 1041 us: 1041 gives
// (1042 * 480 - 1) / 500000 = 1, while 1040 still gives 0.
uint64_t TempoMap::TickAt(int64_t timeUs) const
{
    if (timeUs <= 0) return 0;
    const unsigned __int128 t = static_cast<uint64_t>(timeUs);
    if (m_ticksPerSecond) {
        const unsigned __int128 num = m_dropFrame ? 1'001'000'000u : 1'000'000u;
        const unsigned __int128 den = m_dropFrame ? uint64_t{m_ticksPerSecond} * 1000 : m_ticksPerSecond;
        // The last tick whose time (rounded down) is not after timeUs.
        return static_cast<uint64_t>(((t + 1) * den - 1) / num);
    }
    if (!m_ticksPerQuarter) return 0;
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), timeUs,
                               [](int64_t v, const Segment& s) { return v < s.timeUs; });
    const Segment& s = *std::prev(it);
    const unsigned __int128 within = static_cast<uint64_t>(timeUs - s.timeUs);
    // The last tick of the segment whose time (rounded down) is not after timeUs.
    uint64_t tick = s.tick + static_cast<uint64_t>(((within + 1) * m_ticksPerQuarter - 1) / s.usPerQuarter);
    // A later segment starts before that tick when tempo changed within the span.
    if (it != m_segments.end() && tick >= it->tick) tick = it->tick - 1;
    return tick;
}

SongTime MakeSongTime(const CSong& song)
{
    SongTime out;
    out.map = TempoMap(song.m_wDivision);
    const auto& tracks = song.m_arrTracks;
    out.trackStart.assign(tracks.size(), 0);
    // Format 2 tracks are laid end to end, each starting at the tick where the one before it
    // ended; other formats share one start at tick 0.
    if (song.m_wFormat == 2) {
        uint64_t start = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            out.trackStart[i] = start;
            out.map.SetTempo(start, 500000);  // each pattern starts afresh
            uint64_t tick = 0;
            for (const CMIDIEvent& e : tracks[i]->m_arrEvents) {
                // Deltas count as unsigned, so one stored as -1 adds 4294967295 ticks. Ticks thus
                // never step back within a track, which keeps SetTempo's order.
                tick += static_cast<uint32_t>(e.m_lDelta);
                if (IsTempo(e)) out.map.SetTempo(start + tick, TempoValue(e));
                // Checked after the delta is added, so the end event's own wait counts towards the
                // length. Without such an event the track ends at its last one.
                if (IsEndOfTrack(e)) break;
            }
            start += tick;
        }
        out.endTick = start;
    } else {
        // Each track's tempo changes and end on its own (side by side for a large
        // song), then gathered in track order, as one pass over the tracks gathers them.
        std::vector<TrackTimes> perTrack(tracks.size());
        // Each call writes only its own element of perTrack, which is sized beforehand, so the
        // threads need no lock.
        const auto scan = [&](size_t i) {
            uint64_t tick = 0;
            for (const CMIDIEvent& e : tracks[i]->m_arrEvents) {
                tick += static_cast<uint32_t>(e.m_lDelta);
                if (IsTempo(e)) perTrack[i].tempos.push_back({tick, TempoValue(e)});
                if (IsEndOfTrack(e)) break;
            }
            perTrack[i].endTick = tick;
        };
        size_t events = 0;
        for (const auto& track : tracks) events += track->m_arrEvents.size();
        if (events >= kThreadedEvents && tracks.size() >= 2) {
            EachOnThreads(tracks.size(), scan);
        } else {
            for (size_t i = 0; i < tracks.size(); ++i) scan(i);
        }
        std::vector<TempoChange> tempos;
        for (const TrackTimes& one : perTrack) {
            tempos.insert(tempos.end(), one.tempos.begin(), one.tempos.end());
            out.endTick = std::max(out.endTick, one.endTick);
        }
        // Stable, so changes at one tick stay in track order and SetTempo lets the later track's
        // win.
        std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        for (const auto& t : tempos) out.map.SetTempo(t.tick, t.usPerQuarter);
    }
    // Only now does the map hold every tempo change the end time depends on.
    out.endUs = out.map.TimeUs(out.endTick);
    return out;
}

// Minutes, seconds and tenths, cut off rather than rounded: 83450000 us gives 1:23.4. Minutes run
// on past 59, so an hour is 60:00.0.
std::string FormatSongClock(int64_t us)
{
    if (us < 0) us = 0;
    const int64_t tenths = us / 100000;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

}  // namespace korvanel
