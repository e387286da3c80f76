// SPDX-License-Identifier: GPL-3.0-or-later
// The Standard MIDI File reader. See smf_reader.h for the error policy.
//
// Chunks, delta times, channel messages, system exclusive F0/F7 (the count right after
// the status) and meta events as the published standard lays them out; foreign chunks
// skipped. Running status is kept across meta and system exclusive events, where the
// standard ends it: files in the wild rely on that, and a file that follows the standard
// reads the same either way. Each event is stored whole with its own status byte, so the
// writer never needs running status.
#include "document/smf_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "document/load_code.h"

namespace korvanel {
namespace {

constexpr uint8_t kHeaderMark[4] = {'M', 'T', 'h', 'd'};
constexpr uint8_t kTrackMark[4] = {'M', 'T', 'r', 'k'};

bool IsChannelStatus(uint8_t status)
{
    return status >= 0x80 && status <= 0xEF;
}
// Program change and channel pressure carry one data byte; the other channel messages two.
bool HasSecondDataByte(uint8_t status)
{
    return status < 0xC0 || status >= 0xE0;
}
bool IsPrintableAscii(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

template <class Cursor>
inline bool NextByte(Cursor& c, uint8_t& b) noexcept
{
    if (c.p == c.end) return false;
    b = *c.p++;
    return true;
}

// Any number of bytes; the value is held in 32 bits and higher bits shift out.
template <class Cursor>
inline bool NextVarLen(Cursor& c, uint32_t& v) noexcept
{
    uint8_t b;
    if (!NextByte(c, b)) return false;
    uint32_t value = b;
    if (b & 0x80) {
        value &= 0x7F;
        do {
            if (!NextByte(c, b)) return false;
            value = (value << 7) + (b & 0x7F);
        } while (b & 0x80);
    }
    v = value;
    return true;
}

constexpr uint32_t kLargeData = CSmfReader::kLargeData;

// A count, then that many bytes into out. Nothing is allocated unless the bytes are there
// (and, for a large event, the memory: std::bad_alloc otherwise).
template <class Cursor>
inline bool NextCounted(Cursor& c, CByteArray& out, MemoryBudget* budget)
{
    uint32_t count;
    if (!NextVarLen(c, count)) return false;
    if (static_cast<size_t>(c.end - c.p) < count) return false;
    if (count >= kLargeData && budget) [[unlikely]]
        budget->Claim(count, count);
    out.assign(c.p, count);
    c.p += count;
    return true;
}

}  // namespace

bool CSmfReader::ReadRaw(uint8_t* out, size_t count) noexcept
{
    if (Available() < count) {
        m_pos = m_bytes.size();
        return false;
    }
    std::memcpy(out, m_bytes.data() + m_pos, count);
    m_pos += count;
    return true;
}

bool CSmfReader::ReadByte(uint8_t& b) noexcept
{
    Cursor c = Here();
    const bool ok = NextByte(c, b);
    MoveTo(c);
    return ok;
}

bool CSmfReader::ReadDWord(uint32_t& d) noexcept
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!ReadByte(b)) return false;
        value = (value << 8) | b;
    }
    d = value;
    return true;
}

bool CSmfReader::ReadVarLen(uint32_t& v) noexcept
{
    Cursor c = Here();
    const bool ok = NextVarLen(c, v);
    MoveTo(c);
    return ok;
}

int CSmfReader::ReadHeaderChunk()
{
    uint8_t mark[4];
    if (!ReadRaw(mark, 4) || std::memcmp(mark, kHeaderMark, 4) != 0) return kLoadBadHeaderMark;
    uint32_t length;
    if (!ReadDWord(length)) return kLoadUnexpectedEnd;
    if (length != 6) return kLoadBadHeaderLength;
    uint8_t fields[6];
    if (!ReadRaw(fields, 6)) return kLoadUnexpectedEnd;
    // Only the low bytes of format and track count count; division is unsigned.
    m_song.m_wFormat = fields[1];
    m_song.m_wTrackCount = fields[3];
    m_song.m_wDivision = static_cast<uint16_t>(fields[4] << 8 | fields[5]);
    return kLoadHeaderOk;
}

bool CSmfReader::SkipChunkBody(uint32_t length) noexcept
{
    if (Available() < length) {
        m_pos = m_bytes.size();
        return false;
    }
    m_pos += length;
    return true;
}

void CSmfReader::ReserveEvents(CMIDITrack& track) const
{
    // An event takes at least 3 bytes unless it is a one-data-byte message under running
    // status (2 bytes), so length / 3 covers ordinary files. Bounded by the bytes really
    // there, so a length that lies costs nothing, and by the memory budget, so a huge
    // file is read as far as memory goes (a structural error on the way is told as
    // itself); the array grows from there. Untouched capacity stays virtual.
    size_t count = EventsToReserve();
    if (count == 0) return;
    if (m_budget) count = m_budget->Claim(count * sizeof(CMIDIEvent), 0, true) / sizeof(CMIDIEvent);
    track.m_arrEvents.reserve(count);
    m_arrays.Reserved(track.m_arrEvents);
}

size_t CSmfReader::EventsToReserve() const noexcept
{
    const int64_t remain = Remain();
    if (remain <= 0) return 0;
    const auto bytes = std::min<uint64_t>(static_cast<uint64_t>(remain), Available());
    return static_cast<size_t>(bytes / 3 + 1);
}

size_t CSmfReader::EventsToGrowTo(size_t size) const noexcept
{
    // More events than the estimate: at most one per two bytes can still come.
    return size + std::min<size_t>(size, Available() / 2) + 16;
}

void CSmfReader::GrowEvents(std::vector<CMIDIEvent>& events)
{
    m_arrays.Leaving(events);
    const size_t old = events.capacity();
    size_t count = EventsToGrowTo(events.size());
    if (m_budget) {
        // The new array whole: while the events move, the old one is there too.
        const size_t granted = m_budget->Claim(count * sizeof(CMIDIEvent), (events.size() + 1) * sizeof(CMIDIEvent));
        count = granted / sizeof(CMIDIEvent);
    }
    events.reserve(count);
    ReturnToBudget(old);
}

void CSmfReader::ReturnToBudget(size_t elements) const noexcept
{
    if (m_budget && elements > 0) m_budget->Return(elements * sizeof(CMIDIEvent));
}

std::vector<CSmfReader::TrackChunk> CSmfReader::ScanTrackChunks(size_t count) const
{
    std::vector<TrackChunk> chunks;
    size_t pos = m_pos;
    const size_t size = m_bytes.size();
    auto dword = [&](size_t at) {
        return uint32_t(m_bytes[at]) << 24 | uint32_t(m_bytes[at + 1]) << 16 | uint32_t(m_bytes[at + 2]) << 8 |
               m_bytes[at + 3];
    };
    while (chunks.size() < count) {
        const size_t start = pos;
        for (;;) {  // foreign chunks, then the track's mark, as ReadTrackChunk passes them
            if (size - pos < 8) return chunks;
            const uint8_t* mark = m_bytes.data() + pos;
            const uint32_t length = dword(pos + 4);
            pos += 8;
            if (std::memcmp(mark, kTrackMark, 4) == 0) {
                const int32_t signedLength = static_cast<int32_t>(length);
                if (signedLength > 0 && size - pos < static_cast<size_t>(signedLength)) return chunks;
                // A length of 0 or below gives a track with no events, ending where it starts.
                if (signedLength > 0) pos += static_cast<size_t>(signedLength);
                chunks.push_back({start, pos});
                break;
            }
            if (!std::all_of(mark, mark + 4, IsPrintableAscii) || size - pos < length) return chunks;
            pos += length;
        }
    }
    return chunks;
}

int CSmfReader::ReadTrackStart(int32_t& length)
{
    uint32_t announced;
    for (;;) {
        uint8_t mark[4];
        if (!ReadRaw(mark, 4)) return kLoadBadTrackMark;
        if (std::memcmp(mark, kTrackMark, 4) == 0) {
            if (!ReadDWord(announced)) return kLoadUnexpectedEnd;
            break;
        }
        if (!std::all_of(mark, mark + 4, IsPrintableAscii)) return kLoadBadTrackMark;
        // A foreign chunk: skipped whole, it does not count as a track.
        if (!ReadDWord(announced) || !SkipChunkBody(announced)) return kLoadUnexpectedEnd;
    }
    // The length counts as a signed 32-bit number: 0x80000000 and above give a track
    // with no events.
    length = static_cast<int32_t>(announced);
    m_trackEnd = static_cast<int64_t>(m_pos) + length;
    m_bRunning = 0;
    return kLoadTrackOk;
}

int CSmfReader::ReadTrackChunk()
{
    int32_t signedLength = 0;
    if (const int code = ReadTrackStart(signedLength); code != kLoadTrackOk) return code;

    auto track = std::make_unique<CMIDITrack>();
    track->m_lLength = signedLength;
    ReserveEvents(*track);
    std::vector<CMIDIEvent>& events = track->m_arrEvents;
    m_bodyStart = m_pos;
    while (Remain() > 0) {
        if (ReadEvent(*track) != 0) {
            m_arrays.Leaving(events);
            ReturnToBudget(events.capacity());
            return kLoadUnexpectedEnd;  // the track and its events go
        }
        if ((events.size() & 0x3FFF) == 0) Progress(events);
    }
    m_arrays.Finished(events);
    ReturnToBudget(events.capacity() - events.size());
    m_song.m_arrTracks.push_back(std::move(track));
    TellPassed();
    return kLoadTrackOk;
}

void CSmfReader::TellPassed()
{
    if (m_passed == nullptr) return;
    if (m_passedTrack == kSequential) {
        m_passed->Passed(m_pos);
    } else {
        m_passed->Reading(m_passedTrack, m_pos);
    }
}

void CSmfReader::Progress(std::vector<CMIDIEvent>& events)
{
    TellPassed();
    m_arrays.Progress(events, m_pos - m_bodyStart, Remain());
}

// ReadEvent's steps without storing: the same bytes taken, the same end. visit.Event(p)
// before each event (p where it starts), visit.Counted(count) for each count of bytes of
// its own an event carries.
template <class Visit>
int CSmfReader::SkipEvents(Visit& visit)
{
    Cursor c = Here();
    while (m_trackEnd - static_cast<int64_t>(c.p - m_bytes.data()) > 0) {
        visit.Event(c.p);
        uint32_t delta = 0;
        uint8_t status = 0;
        bool ok = NextVarLen(c, delta) && NextByte(c, status);
        uint8_t b = 0;
        uint32_t count = 0;
        if (!ok) {
        } else if (status < 0x80 && m_bRunning != 0) {
            if (HasSecondDataByte(m_bRunning)) ok = NextByte(c, b);
        } else if (IsChannelStatus(status)) {
            m_bRunning = status;
            ok = NextByte(c, b) && (!HasSecondDataByte(status) || NextByte(c, b));
        } else {
            // System exclusive: the count follows the status; meta, other system statuses
            // and a stray data byte: a kind byte, then the count.
            ok = (status == 0xF0 || status == 0xF7 || NextByte(c, b)) && NextVarLen(c, count) &&
                 static_cast<size_t>(c.end - c.p) >= count;
            if (ok) {
                visit.Counted(count);
                c.p += count;
            }
        }
        if (!ok) {
            m_pos = m_bytes.size();
            return kLoadUnexpectedEnd;
        }
    }
    MoveTo(c);
    return kLoadHeaderOk;
}

int CSmfReader::SkipTrackEvents(std::vector<Mark>* marks, size_t every)
{
    struct Marking {
        CSmfReader& reader;
        std::vector<Mark>* marks;
        size_t every;
        size_t untilMark = 0;
        void Event(const uint8_t* p)
        {
            if (marks && untilMark-- == 0) {
                marks->push_back({static_cast<size_t>(p - reader.m_bytes.data()), reader.m_bRunning});
                untilMark = every - 1;
            }
        }
        void Counted(uint32_t) {}
    } marking{*this, marks, every};
    return SkipEvents(marking);
}

int CSmfReader::SkipTrackEvents(TrackClaims& claims)
{
    // As ReadTrackChunk's array would fill: reserved as ReserveEvents asks, grown where
    // GrowEvents would be called (the next event starts with the array full).
    struct Counting {
        CSmfReader& reader;
        TrackClaims& claims;
        size_t capacity;
        void Event(const uint8_t* p)
        {
            if (claims.events == capacity) [[unlikely]] {
                reader.m_pos = static_cast<size_t>(p - reader.m_bytes.data());
                capacity = reader.EventsToGrowTo(claims.events);
                claims.grown += capacity;
            }
            ++claims.events;
        }
        void Counted(uint32_t count)
        {
            if (count >= kLargeData) [[unlikely]]
                claims.largeData += count;
        }
    } counting{*this, claims, EventsToReserve()};
    claims = {};
    claims.reserved = counting.capacity;
    const int code = SkipEvents(counting);
    if (code != kLoadHeaderOk && claims.events > 0) --claims.events;  // the one cut short
    return code;
}

int CSmfReader::ReadEvent(CMIDITrack& track)
{
    auto& events = track.m_arrEvents;
    if (events.size() == events.capacity()) [[unlikely]]
        GrowEvents(events);
    CMIDIEvent& event = events.emplace_back();
    Cursor c = Here();
    uint32_t delta = 0;
    uint8_t status = 0;
    bool ok = NextVarLen(c, delta) && NextByte(c, status);
    event.m_lDelta = static_cast<int32_t>(delta);

    if (!ok) {
    } else if (status < 0x80 && m_bRunning != 0) {
        // Running status: the byte is the first data byte of another event of that status.
        event.m_bStatus = m_bRunning;
        event.m_bData1 = status;
        uint8_t b = 0;
        if (HasSecondDataByte(m_bRunning)) {
            ok = NextByte(c, b);
            event.m_arrData.assign(&b, 1);
        }
    } else if (IsChannelStatus(status)) {
        m_bRunning = status;
        event.m_bStatus = status;
        uint8_t b[2] = {0, 0};
        ok = NextByte(c, b[0]);
        event.m_bData1 = b[0];
        if (ok && HasSecondDataByte(status)) {
            ok = NextByte(c, b[1]);
            event.m_arrData.assign(&b[1], 1);
        }
    } else if (status == 0xF0 || status == 0xF7) {
        // System exclusive: the count follows the status directly. The first byte is
        // copied into m_bData1 as the event's kind (manufacturer or universal id).
        event.m_bStatus = status;
        ok = NextCounted(c, event.m_arrData, m_budget);
        if (ok) event.m_bData1 = event.m_arrData.empty() ? 0 : event.m_arrData[0];
    } else {
        // Meta (FF: the type), other system statuses (a kind byte) and, with no running
        // status in effect, a data byte where a status belongs: second byte, count, bytes.
        event.m_bStatus = status;
        ok = NextByte(c, event.m_bData1) && NextCounted(c, event.m_arrData, m_budget);
    }

    MoveTo(c);
    if (!ok) {
        m_pos = m_bytes.size();
        events.pop_back();
        return kLoadUnexpectedEnd;
    }
    return kLoadHeaderOk;
}

}  // namespace korvanel
