#include "quilmo/smf_sequence.h"

#include <algorithm>
#include <cstring>

#include "platform/midi_message.h"

namespace korvanel::seq {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A variable-length quantity of at most four bytes; false when the bytes run out.
bool ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;  // an over-long quantity: take its first four bytes
}

struct RawEvent {
    uint64_t tick;
    uint32_t shortMsg;
    uint32_t sysexOffset;
    uint32_t sysexLength;
};

struct TempoChange {
    uint64_t tick;
    uint32_t usPerQuarter;
};

struct Track {
    std::vector<RawEvent> events;
    std::vector<TempoChange> tempos;
    uint64_t endTick = 0;
};

// Reads one MTrk body. A truncated event ends the track there.
void ReadTrack(const uint8_t* p, const uint8_t* end, Track& track, std::vector<uint8_t>& sysex)
{
    uint64_t tick = 0;
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta;
        if (!ReadVlq(p, end, delta)) break;
        tick += delta;
        if (p >= end) break;
        uint8_t status = *p;
        if (status & 0x80) {
            ++p;
        } else if (running) {
            status = running;
        } else {
            ++p;  // a data byte with no status to run on: skip it
            continue;
        }
        track.endTick = tick;
        if (status == 0xFF) {
            if (p >= end) break;
            const uint8_t type = *p++;
            uint32_t length;
            if (!ReadVlq(p, end, length) || length > static_cast<size_t>(end - p)) break;
            if (type == 0x2F) break;  // end of track
            if (type == 0x51 && length >= 3)
                track.tempos.push_back({tick, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]});
            p += length;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!ReadVlq(p, end, length) || length > static_cast<size_t>(end - p)) break;
            // F0: a message whose F0 the file leaves out of its length; F7: raw bytes.
            const uint32_t offset = static_cast<uint32_t>(sysex.size());
            if (status == 0xF0) sysex.push_back(0xF0);
            sysex.insert(sysex.end(), p, p + length);
            const uint32_t size = static_cast<uint32_t>(sysex.size()) - offset;
            if (size > 0) track.events.push_back({tick, 0, offset, size});
            p += length;
        } else if (status >= 0xF0) {
            // System common and real-time bytes have no place in a file: skip them with
            // the data bytes they would carry.
            const size_t n = midi::ShortMessageLength(status);
            for (size_t i = 1; i < n && p < end && !(*p & 0x80); ++i) ++p;
        } else {
            const size_t n = midi::ShortMessageLength(status) - 1;
            if (static_cast<size_t>(end - p) < n) break;
            const uint8_t d1 = p[0] & 0x7F;
            const uint8_t d2 = n > 1 ? p[1] & 0x7F : 0;
            p += n;
            running = status;
            track.events.push_back({tick, midi::PackShortMessage(status, d1, d2), 0, 0});
        }
    }
    track.endTick = std::max(track.endTick, tick);
}

TempoMap BuildTempoMap(int16_t division, std::vector<TempoChange> tempos)
{
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    TempoMap map(division);
    for (const auto& t : tempos) map.SetTempo(t.tick, t.usPerQuarter);
    return map;
}

// The SMF inside a RIFF "RMID" file, or the bytes from the first "MThd" on (some files
// carry a prefix such as a MacBinary header).
const uint8_t* FindHeader(const uint8_t* data, size_t size, const uint8_t*& end)
{
    end = data + size;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
        const uint8_t* p = data + 12;
        while (static_cast<size_t>(end - p) >= 8) {
            const uint32_t length = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
            const uint8_t* body = p + 8;
            const size_t room = static_cast<size_t>(end - body);
            if (std::memcmp(p, "data", 4) == 0) {
                end = body + std::min<size_t>(length, room);
                break;
            }
            if (length >= room) return nullptr;
            p = body + length + (length & 1);
        }
    }
    for (const uint8_t* p = data; p + 4 <= end; ++p)
        if (std::memcmp(p, "MThd", 4) == 0) return p;
    return nullptr;
}

}  // namespace

TempoMap::TempoMap(int16_t division)
{
    if (division < 0) {
        const int fps = -static_cast<int8_t>(static_cast<uint16_t>(division) >> 8);
        const int ticksPerFrame = division & 0xFF;
        m_dropFrame = fps == 29;
        m_ticksPerSecond = static_cast<uint32_t>((m_dropFrame ? 30 : fps) * ticksPerFrame);
    } else {
        m_ticksPerQuarter = static_cast<uint32_t>(division);
    }
    m_segments.push_back({0, 0, 500000});  // 120 beats a minute until told otherwise
}

void TempoMap::SetTempo(uint64_t tick, uint32_t usPerQuarter)
{
    if (usPerQuarter == 0) return;  // would stop time; ignored
    const int64_t at = TimeUs(tick);
    if (m_segments.back().tick == tick) m_segments.pop_back();
    m_segments.push_back({tick, at, usPerQuarter});
}

int64_t TempoMap::SegmentTime(const Segment& s, uint64_t tick) const
{
    const unsigned __int128 ticks = tick - s.tick;
    return s.timeUs + static_cast<int64_t>(ticks * s.usPerQuarter / m_ticksPerQuarter);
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
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                               [](uint64_t t, const Segment& s) { return t < s.tick; });
    return SegmentTime(*std::prev(it), tick);
}

bool ReadSequence(const uint8_t* data, size_t size, Sequence& sequence, std::string& error)
{
    sequence = Sequence{};
    const uint8_t* end = nullptr;
    const uint8_t* header = data ? FindHeader(data, size, end) : nullptr;
    if (!header || end - header < 14) {
        error = "This is not a Standard MIDI File (no MThd header).";
        return false;
    }
    const uint32_t headerLength = Be32(header + 4);
    if (headerLength < 6) {
        error = "The MIDI file's header is too short.";
        return false;
    }
    sequence.format = Be16(header + 8);
    sequence.division = static_cast<int16_t>(Be16(header + 12));
    if (sequence.division == 0 || (sequence.division < 0 && ((sequence.division & 0xFF) == 0 ||
                                                             static_cast<int8_t>(sequence.division >> 8) == 0))) {
        error = "The MIDI file's time division is 0, so its timing is unknown.";
        return false;
    }

    std::vector<Track> tracks;
    const uint8_t* p = header + 8 + std::min<size_t>(headerLength, static_cast<size_t>(end - header - 8));
    while (end - p >= 8) {
        const uint32_t length = Be32(p + 4);
        const uint8_t* body = p + 8;
        const uint8_t* bodyEnd = body + std::min<size_t>(length, static_cast<size_t>(end - body));
        if (std::memcmp(p, "MTrk", 4) == 0) {
            tracks.emplace_back();
            ReadTrack(body, bodyEnd, tracks.back(), sequence.sysex);
        }
        p = bodyEnd;  // unknown chunks are skipped whole
    }
    if (tracks.empty()) {
        error = "The MIDI file holds no track.";
        return false;
    }
    sequence.tracks = static_cast<uint16_t>(std::min<size_t>(tracks.size(), UINT16_MAX));

    auto& out = sequence.events;
    if (sequence.format == 2) {
        // Independent patterns, one after the other, each with its own tempo.
        int64_t offset = 0;
        for (const Track& track : tracks) {
            const TempoMap map = BuildTempoMap(sequence.division, track.tempos);
            for (const RawEvent& e : track.events)
                out.push_back({offset + map.TimeUs(e.tick), e.shortMsg, e.sysexOffset, e.sysexLength});
            offset += map.TimeUs(track.endTick);
        }
        sequence.endUs = offset;
    } else {
        std::vector<TempoChange> tempos;
        for (const Track& track : tracks) tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
        const TempoMap map = BuildTempoMap(sequence.division, std::move(tempos));
        std::vector<RawEvent> merged;
        uint64_t endTick = 0;
        for (const Track& track : tracks) {
            merged.insert(merged.end(), track.events.begin(), track.events.end());
            endTick = std::max(endTick, track.endTick);
        }
        std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        out.reserve(merged.size());
        for (const RawEvent& e : merged) out.push_back({map.TimeUs(e.tick), e.shortMsg, e.sysexOffset, e.sysexLength});
        sequence.endUs = map.TimeUs(endTick);
    }
    return true;
}

}  // namespace korvanel::seq
