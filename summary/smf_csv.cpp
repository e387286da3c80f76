// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/smf_csv.h"

#include <algorithm>
#include <array>
#include <bit>

#include <charconv>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "document/smf.h"

namespace korvanel {
namespace {

constexpr size_t kFlushAt = 64 * 1024;

// The text is made in one buffer through a raw pointer: a record costs a few stores
// per field, and the buffer goes to the sink when it holds kFlushAt bytes.
class Writer {
public:
    explicit Writer(const CsvSink& sink) : m_sink(sink), m_buffer(new char[kFlushAt + kSlack]) { m_p = m_buffer.get(); }

    // Each writes through a local pointer: a char store could alias m_p, which would
    // then be reloaded after every byte.
    [[gnu::always_inline]] static char* Put(char* p, int64_t value)
    {
        if (value >= 0 && value < 1000) {
            const unsigned v = unsigned(value);
            if (v >= 100) *p++ = char('0' + v / 100);
            if (v >= 10) *p++ = char('0' + v / 10 % 10);
            *p++ = char('0' + v % 10);
            return p;
        }
        if (value >= 0) return PutUnsigned(p, uint64_t(value));
        return std::to_chars(p, p + 24, value).ptr;
    }
    // Below 10^16 (every time of an ordinary file) in blocks of eight digits, each made
    // as two halves of four whose pairs come from a table independently of each other
    // and stored as one 8-byte word, the first with its leading zeros shifted out; a
    // word may store up to 8 bytes past the digits, which every record's room allows.
    [[gnu::always_inline]] static char* PutUnsigned(char* p, uint64_t value)
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (value < kEightDigits) return PutShort(p, uint32_t(value));
            if (value < kEightDigits * kEightDigits) {
                const uint32_t high = uint32_t(value / kEightDigits);
                if (high < 10)
                    *p++ = char('0' + high);
                else
                    p = PutShort(p, high);
                const uint64_t low = EightDigits(uint32_t(value % kEightDigits));
                std::memcpy(p, &low, 8);
                return p + 8;
            }
        }
        return std::to_chars(p, p + 24, value).ptr;
    }
    void Text(std::string_view text)
    {
        Room(text.size());
        std::memcpy(m_p, text.data(), text.size());
        m_p += text.size();
    }
    void Char(char c) { *m_p++ = c; }
    // "TRACK, TIME, NAME"
    [[gnu::always_inline]] void Start(int track, uint64_t time, std::string_view name)
    {
        char* p = Put(m_p, track);
        p[0] = ',';
        p[1] = ' ';
        p = PutUnsigned(p + 2, time);
        p[0] = ',';
        p[1] = ' ';
        std::memcpy(p + 2, name.data(), name.size());
        m_p = p + 2 + name.size();
    }
    void Field(int64_t value)
    {
        char* p = m_p;
        p[0] = ',';
        p[1] = ' ';
        m_p = Put(p + 2, value);
    }
    // ", A, B, C": the fields of a channel message.
    void Fields(int a, int b, int c, int count)
    {
        char* p = m_p;
        p[0] = ',';
        p[1] = ' ';
        p = Put(p + 2, a);
        p[0] = ',';
        p[1] = ' ';
        p = Put(p + 2, b);
        if (count == 3) {
            p[0] = ',';
            p[1] = ' ';
            p = Put(p + 2, c);
        }
        m_p = p;
    }
    void Bytes(const uint8_t* data, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            Room(8);
            Field(data[i]);
        }
    }
    // A quoted string: "" for a quote, \\ for a backslash, \ooo for what is not a
    // printable Latin-1 character.
    void Quoted(const uint8_t* data, size_t count)
    {
        Text(", \"");
        for (size_t i = 0; i < count; ++i) {
            Room(8);
            const uint8_t c = data[i];
            if (c == '"') {
                *m_p++ = '"';
                *m_p++ = '"';
            } else if (c == '\\') {
                *m_p++ = '\\';
                *m_p++ = '\\';
            } else if ((c >= 0x20 && c <= 0x7E) || c >= 0xA1) {
                *m_p++ = char(c);
            } else {
                *m_p++ = '\\';
                *m_p++ = char('0' + (c >> 6));
                *m_p++ = char('0' + ((c >> 3) & 7));
                *m_p++ = char('0' + (c & 7));
            }
        }
        *m_p++ = '"';
    }
    // Ends the record; hands the text over when enough has gathered. Every record but
    // text and data bytes (which make room as they go) fits in kSlack.
    bool End()
    {
        *m_p++ = '\n';
        return Used() < kFlushAt || Flush();
    }
    bool Flush()
    {
        if (m_stopped) return false;
        if (Used() && !m_sink(std::string_view(m_buffer.get(), Used()))) m_stopped = true;
        m_p = m_buffer.get();
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    static constexpr size_t kSlack = 4096;
    static constexpr uint64_t kEightDigits = 100000000;
    // x (below 10^8) without leading zeros: those are the low bytes whose digit is 0
    // (all but the last for 0).
    [[gnu::always_inline]] static char* PutShort(char* p, uint32_t x)
    {
        const uint64_t word = EightDigits(x);
        const uint64_t values = word ^ kZeros;
        const int zeros = values ? std::countr_zero(values) / 8 : 7;
        const uint64_t shifted = word >> (8 * zeros);
        std::memcpy(p, &shifted, 8);
        return p + 8 - zeros;
    }
    static constexpr uint64_t kZeros = 0x3030303030303030ull;  // '0' in every byte
    // The eight digits of x (below 10^8), leading zeros included, in the order a
    // little-endian store writes them.
    static uint64_t EightDigits(uint32_t x)
    {
        const uint32_t high = x / 10000, low = x % 10000;
        return uint64_t(Pair(high / 100)) | uint64_t(Pair(high % 100)) << 16 | uint64_t(Pair(low / 100)) << 32 |
               uint64_t(Pair(low % 100)) << 48;
    }
    // The two digits of n (below 100) as the 16-bit word that stores them in order.
    static uint16_t Pair(uint32_t n)
    {
        static constexpr auto kPairs = [] {
            std::array<uint16_t, 100> pairs{};
            for (uint32_t i = 0; i < 100; ++i) pairs[i] = uint16_t(('0' + i / 10) | ('0' + i % 10) << 8);
            return pairs;
        }();
        return kPairs[n];
    }
    size_t Used() const { return size_t(m_p - m_buffer.get()); }
    // Makes room for n more bytes (n is small: a name, or one byte's field).
    void Room(size_t n)
    {
        if (Used() + n + 256 <= kFlushAt + kSlack) return;
        if (!m_stopped && Used() && !m_sink(std::string_view(m_buffer.get(), Used()))) m_stopped = true;
        m_p = m_buffer.get();
    }

    const CsvSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    char* m_p = nullptr;
    bool m_stopped = false;
};

struct Cursor {
    const uint8_t* begin;
    const uint8_t* p;
    const uint8_t* end;

    size_t Left() const { return size_t(end - p); }
};

// The zero bytes a track's walk reads on past the bytes the file has, at most.
constexpr size_t kMaxZeros = 64 * 1024;

// One track's bytes as the tool holds them: a zeroed block of the declared length that
// the file fills as far as it reaches. Its walk reads on past the block's end where an
// event crosses it, and those bytes read as zeros too (kMaxZeros of them at most, past
// the last byte the file gave).
class TrackBytes {
public:
    TrackBytes(const uint8_t* start, size_t present, uint64_t declared)
        : m_start(start), m_present(present), m_declared(declared), m_limit(present + kMaxZeros)
    {}

    uint64_t Declared() const { return m_declared; }
    uint64_t Position() const { return m_pos; }
    // The furthest offset the walk has read, from the track's start: the walk only
    // steps back by Back(), which keeps the position it leaves, and looks further by
    // Ahead(), so the rest is where it stands.
    uint64_t Reach() const { return std::max(m_reach, m_pos); }

    // Each byte costs one comparison while the walk is inside the bytes the file has.
    bool Byte(uint8_t& b)
    {
        if (m_pos < m_present) [[likely]] {
            b = m_start[m_pos++];
            return true;
        }
        if (m_pos >= m_limit) return false;
        ++m_pos;
        b = 0;
        return true;
    }
    // Where the walk stands within the bytes the file has (null past them), and how many
    // of those are left from there.
    const uint8_t* Here() const { return m_pos < m_present ? m_start + m_pos : nullptr; }
    uint64_t PresentLeft() const { return m_present - m_pos; }
    // Moves on by n of the bytes the file has (n <= PresentLeft()).
    void Skip(size_t n) { m_pos += n; }
    void KeepReach(const TrackBytes& other) { Reached(other.m_reach); }
    void Back()
    {
        Reached(m_pos);
        --m_pos;
    }
    bool VarLen(uint32_t& v)
    {
        uint8_t b;
        uint32_t value = 0;
        do {
            if (!Byte(b)) return false;
            value = (value << 7) | (b & 0x7F);
        } while (b & 0x80);
        v = value;
        return true;
    }
    // count bytes from here on into data, through scratch when they go past what the
    // file has.
    bool Data(uint32_t count, std::vector<uint8_t>& scratch, const uint8_t*& data)
    {
        if (m_pos <= m_present && count <= m_present - m_pos) [[likely]] {
            data = m_start + m_pos;
            m_pos += count;
            return true;
        }
        if (count > m_limit - m_pos) return false;
        const uint64_t from = m_pos;
        m_pos += count;
        scratch.assign(count, 0);
        if (from < m_present) std::memcpy(scratch.data(), m_start + from, size_t(m_present - from));
        data = scratch.data();
        return true;
    }
    // The byte at offset i after the current position, without moving: what a meta event
    // shorter than its kind needs takes from what follows it.
    uint8_t Ahead(uint64_t i)
    {
        Reached(std::min(m_limit, m_pos + i + 1));
        return m_pos + i < m_limit ? At(m_pos + i) : 0;
    }

private:
    uint8_t At(uint64_t offset) const { return offset < m_present ? m_start[offset] : 0; }
    void Reached(uint64_t offset) { m_reach = std::max(m_reach, offset); }

    const uint8_t* m_start;
    uint64_t m_present;
    uint64_t m_declared;
    uint64_t m_limit;
    uint64_t m_pos = 0;
    uint64_t m_reach = 0;  // the furthest of the positions Back() left and Ahead() read
};

uint32_t ReadBig(const uint8_t* p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
    return value;
}

const char* TextMetaName(uint8_t type)
{
    switch (type) {
    case 0x01: return "Text_t";
    case 0x02: return "Copyright_t";
    case 0x03: return "Title_t";
    case 0x04: return "Instrument_name_t";
    case 0x05: return "Lyric_t";
    case 0x06: return "Marker_t";
    case 0x07: return "Cue_point_t";
    default: return nullptr;
    }
}

// One meta event whose data (count bytes) is at data, just read from bytes, which give
// what follows it for a kind that needs more than it has.
void WriteMeta(Writer& w, TrackBytes& bytes, int track, uint64_t time, uint8_t type, const uint8_t* data,
               uint32_t count)
{
    const auto at = [&](size_t i) { return i < count ? data[i] : bytes.Ahead(i - count); };
    if (const char* name = TextMetaName(type)) {
        w.Start(track, time, name);
        w.Quoted(data, count);
        return;
    }
    switch (type) {
    case 0x00:
        w.Start(track, time, "Sequence_number");
        w.Field((at(0) << 8) | at(1));
        return;
    case 0x20:
        w.Start(track, time, "Channel_prefix");
        w.Field(at(0));
        return;
    case 0x21:
        w.Start(track, time, "MIDI_port");
        w.Field(at(0));
        return;
    case 0x51:
        w.Start(track, time, "Tempo");
        w.Field((int64_t(at(0)) << 16) | (at(1) << 8) | at(2));
        return;
    case 0x54:
        w.Start(track, time, "SMPTE_offset");
        for (size_t i = 0; i < 5; ++i) w.Field(at(i));
        return;
    case 0x58:
        w.Start(track, time, "Time_signature");
        for (size_t i = 0; i < 4; ++i) w.Field(at(i));
        return;
    case 0x59:
        w.Start(track, time, "Key_signature");
        w.Field(int8_t(at(0)));
        w.Text(at(1) ? ", \"minor\"" : ", \"major\"");
        return;
    case 0x7F:
        w.Start(track, time, "Sequencer_specific");
        w.Field(count);
        w.Bytes(data, count);
        return;
    default:
        w.Start(track, time, "Unknown_meta_event");
        w.Field(type);
        w.Field(count);
        w.Bytes(data, count);
        return;
    }
}

[[gnu::always_inline]] inline void WriteChannel(Writer& w, int track, uint64_t time, uint8_t status, uint8_t d1,
                                                uint8_t d2)
{
    static constexpr std::string_view kNames[8] = {"Note_off_c",   "Note_on_c", "Poly_aftertouch_c",
                                                   "Control_c",    "Program_c", "Channel_aftertouch_c",
                                                   "Pitch_bend_c", ""};
    const int kind = (status >> 4) & 7;
    const int channel = status & 0x0F;
    // One call of Start, so that it stays inline in the walk.
    w.Start(track, time, kNames[kind]);
    switch (kind) {
    case 4:
    case 5: w.Fields(channel, d1, 0, 2); return;
    case 6: w.Fields(channel, (d2 << 7) | d1, 0, 2); return;
    default: w.Fields(channel, d1, d2, 3); return;
    }
}

void WriteUnknown(Writer& w, int track, uint64_t time, uint8_t status)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    w.Start(track, time, "Unknown_event, ");
    w.Char(kHex[status >> 4]);
    w.Char(kHex[status & 15]);
    w.Char('x');
}

enum class TrackEnd {
    kEndTrack,    // its end-of-track event
    kSpent,       // the tool's count of the track's bytes ran out
    kAbandoned,   // an event crossed the count's end: its record's start is left as it is
    kOutOfBytes,  // the zeros ran out inside an event
    kSinkStopped,
};

// What the straight way of reading a channel message needs left in the bytes the file
// has and in the count: its longest form has 7 bytes.
constexpr int64_t kFastMargin = 8;

// One track's events, walked as the tool walks them. It counts down the declared length
// by every byte but those of delta times and of a system exclusive message's length and
// data, and reads while the count is above zero; a track without an end-of-track event
// thus ends a little past its declared end (reading zeros there), with no End_track. An
// event whose status leaves fewer counted bytes than it needs (a channel message's data,
// a meta event's type and length) is abandoned after its record's "TRACK, TIME, ". The
// end-of-track event ends the track whatever its length says. time is the time of
// the last event read.
[[gnu::always_inline]] inline TrackEnd WalkTrack(Writer& w, TrackBytes& c, int track, uint64_t& time)
{
    time = 0;
    int64_t remaining = int64_t(c.Declared());
    uint8_t running = 0;
    std::vector<uint8_t> scratch;
    while (remaining > 0) {
        // A channel message well inside the bytes the file has and the count (a delta
        // time of 4 bytes at most, a status, 2 data bytes) is read straight from them;
        // anything else, or one near either end, takes the careful way below.
        if (const uint8_t* p = c.Here(); p && c.PresentLeft() >= uint64_t(kFastMargin) && remaining > kFastMargin) {
            uint32_t delta = p[0] & 0x7Fu;
            size_t at = 1;
            while (p[at - 1] & 0x80 && at < 4) delta = (delta << 7) | (p[at++] & 0x7Fu);
            const uint8_t first = p[at];
            if (!(p[at - 1] & 0x80) && first < 0xF0 && (first >= 0x80 || running != 0)) {
                uint8_t status = running;
                if (first >= 0x80) {
                    status = first;
                    ++at;
                    --remaining;
                }
                const int needs = (status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0 ? 2 : 1;
                const uint8_t d1 = p[at];
                const uint8_t d2 = needs == 2 ? p[at + 1] : 0;
                c.Skip(at + size_t(needs));
                remaining -= needs;
                running = status;
                time += delta;
                WriteChannel(w, track, time, status, d1, d2);
                if (!w.End()) return TrackEnd::kSinkStopped;
                continue;
            }
        }
        uint32_t delta;
        uint8_t status;
        if (!c.VarLen(delta) || !c.Byte(status)) return TrackEnd::kOutOfBytes;
        time += delta;
        if (status < 0x80) {
            c.Back();
            if (running == 0) {
                // not a status: it is read again as the next delta time
                WriteUnknown(w, track, time, 0);
                if (!w.End()) return TrackEnd::kSinkStopped;
                continue;
            }
            status = running;
        } else {
            --remaining;
        }
        if (status < 0xF0) {
            running = status;
            const int needs = (status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0 ? 2 : 1;
            if (remaining < needs) {
                w.Start(track, time, "");
                return TrackEnd::kAbandoned;
            }
            uint8_t d1 = 0, d2 = 0;
            if (!c.Byte(d1) || (needs == 2 && !c.Byte(d2))) return TrackEnd::kOutOfBytes;
            remaining -= needs;
            WriteChannel(w, track, time, status, d1, d2);
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t count;
            const uint8_t* data = nullptr;
            if (!c.VarLen(count) || !c.Data(count, scratch, data)) return TrackEnd::kOutOfBytes;
            w.Start(track, time, status == 0xF0 ? "System_exclusive" : "System_exclusive_packet");
            w.Field(count);
            w.Bytes(data, count);
        } else if (status == 0xFF) {
            if (remaining < 2) {
                w.Start(track, time, "");
                return TrackEnd::kAbandoned;
            }
            uint8_t type;
            if (!c.Byte(type)) return TrackEnd::kOutOfBytes;
            --remaining;
            if (type == 0x2F) {
                w.Start(track, time, "End_track");
                w.End();
                return w.Stopped() ? TrackEnd::kSinkStopped : TrackEnd::kEndTrack;
            }
            const uint64_t lengthAt = c.Position();
            uint32_t count;
            const uint8_t* data = nullptr;
            if (!c.VarLen(count)) return TrackEnd::kOutOfBytes;
            remaining -= int64_t(c.Position() - lengthAt);
            if (!c.Data(count, scratch, data)) return TrackEnd::kOutOfBytes;
            remaining -= int64_t(count);
            // On a copy, which alone has its address taken; what it read ahead is kept.
            TrackBytes ahead = c;
            WriteMeta(w, ahead, track, time, type, data, count);
            c.KeepReach(ahead);
        } else {
            WriteUnknown(w, track, time, status);
        }
        if (!w.End()) return TrackEnd::kSinkStopped;
    }
    return TrackEnd::kSpent;
}

// The walk works on copies of the bytes' state and the time that live in registers:
// through a reference, every char the writer stores could alias them and make them
// reload.
TrackEnd WriteTrack(Writer& w, TrackBytes& bytes, int track, uint64_t& lastTime)
{
    TrackBytes c = bytes;
    uint64_t time = 0;
    const TrackEnd end = WalkTrack(w, c, track, time);
    bytes = c;
    lastTime = time;
    return end;
}

}  // namespace

CsvOutcome WriteSmfCsv(std::span<const uint8_t> bytes, const CsvSink& sink)
{
    Writer w(sink);
    CsvOutcome out;
    const auto finish = [&](int code) {
        w.Flush();
        out.code = code;
        out.sinkStopped = w.Stopped();
        return out;
    };
    Cursor file{bytes.data(), bytes.data(), bytes.data() + bytes.size()};
    if (file.Left() < 8 || std::memcmp(file.p, "MThd", 4) != 0) return finish(kLoadBadHeaderMark);
    const uint32_t headerLength = ReadBig(file.p + 4, 4);
    file.p += 8;
    if (headerLength != 6) return finish(kLoadBadHeaderLength);
    if (file.Left() < 6) return finish(kLoadUnexpectedEnd);
    const int16_t format = int16_t(ReadBig(file.p, 2));
    const int16_t tracks = int16_t(ReadBig(file.p + 2, 2));
    const int16_t division = int16_t(ReadBig(file.p + 4, 2));
    file.p += 6;
    w.Start(0, 0, "Header");
    w.Field(format);
    w.Field(tracks);
    w.Field(division);
    if (!w.End()) return finish(kLoadHeaderOk);

    for (int track = 1; track <= tracks; ++track) {
        uint32_t length = 0;
        for (;;) {
            if (file.Left() < 8) return finish(kLoadBadTrackMark);
            const uint8_t* mark = file.p;
            length = ReadBig(mark + 4, 4);
            file.p += 8;
            if (std::memcmp(mark, "MTrk", 4) == 0) break;
            for (int i = 0; i < 4; ++i)
                if (mark[i] < 0x20 || mark[i] > 0x7E) return finish(kLoadBadTrackMark);
            if (file.Left() < length) return finish(kLoadUnexpectedEnd);
            file.p += length;  // a foreign chunk
        }
        w.Start(track, 0, "Start_track");
        if (!w.End()) return finish(kLoadHeaderOk);
        // A file that ends inside the track: what is missing reads as zeros, and the file
        // is reported cut short.
        const bool cut = file.Left() < length;
        TrackBytes inside(file.p, cut ? file.Left() : length, length);
        uint64_t lastTime = 0;
        const TrackEnd end = WriteTrack(w, inside, track, lastTime);
        if (end == TrackEnd::kSinkStopped || w.Stopped()) return finish(kLoadHeaderOk);
        if (inside.Reach() > length) out.overruns.push_back({length, inside.Reach() - length});
        if (end == TrackEnd::kOutOfBytes) {
            // The zeros ended inside an event, where the tool reads what its memory holds:
            // the track ends there, at its last time.
            w.Start(track, lastTime, "End_track");
            w.End();
        }
        if (cut || end == TrackEnd::kOutOfBytes) {
            if (track == tracks && !w.Stopped()) {
                w.Start(0, 0, "End_of_file");
                w.End();
            }
            return finish(kLoadUnexpectedEnd);
        }
        file.p += length;  // the next chunk is where this one's length says
    }
    w.Start(0, 0, "End_of_file");
    w.End();
    return finish(kLoadHeaderOk);
}

}  // namespace korvanel
