// Builds the listing's lines straight into the listing's one buffer.
#include "sarbelin/listing.h"

#include <algorithm>

#include "sarbelin/cp932.h"
#include "sarbelin/line_format.h"
#include "sarbelin/listing_texts.h"

namespace korvanel {

using line_format::AppendDecimal;
using line_format::AppendHex;
using line_format::AppendHexByte;
using line_format::AppendTime;

namespace {
// A line of meta data bytes stops growing once it is longer than this many bytes.
constexpr size_t kMetaLineLimit = 256;
// Bytes per event line, on average, for reserving the buffer once.
constexpr size_t kBytesPerLineEstimate = 40;

constexpr const char* kKeyNames[15] = {"B", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                       "G", "D",  "A",  "E",  "B",  "F#", "C#"};
}  // namespace

class ListingBuilder {
public:
    explicit ListingBuilder(Listing& out) : m_out(out), m_buf(out.m_bytes), m_t(Cp932Texts()) {}

    void FillList(const std::string& path, const CSong& song)
    {
        size_t events = 0;
        for (const auto& track : song.m_arrTracks)
            if (track) events += track->m_arrEvents.size();
        const size_t lines = 6 + song.m_arrTracks.size() + events;
        m_out.m_ends.reserve(lines);
        m_buf.reserve(path.size() + lines * kBytesPerLineEstimate);

        Begin();
        m_buf += m_t.fileName;
        m_buf += Utf8ToCp932(path);
        End();
        HeaderValue(m_t.format, song.m_wFormat);
        HeaderValue(m_t.trackCount, song.m_wTrackCount);
        if (size_t{song.m_wTrackCount} != song.m_arrTracks.size()) {
            Begin();
            m_buf += m_t.countMismatch;
            AppendDecimal(m_buf, song.m_wTrackCount);
            m_buf.push_back('/');
            AppendDecimal(m_buf, static_cast<int64_t>(song.m_arrTracks.size()));
            End();
        }
        HeaderValue("Division=", song.m_wDivision);
        for (const auto& track : song.m_arrTracks) {
            if (!track) continue;  // the document never holds an empty slot
            HeaderValue(m_t.trackHeading, track->m_lLength);
            for (const CMIDIEvent& event : track->m_arrEvents) AddEvent(event);
        }
    }

    void AddEvent(const CMIDIEvent& event)
    {
        Begin();
        if (event.m_bStatus == 0xFF)
            AddMetaEvent(event);
        else if (event.m_bStatus >= 0xF0)
            AddSystemEvent(event);
        else
            AddChannelEvent(event);
        End();
    }

private:
    void Begin() { m_start = m_buf.size(); }
    void End()
    {
        const size_t length = m_buf.size() - m_start;
        if (length > m_longestLength) {
            m_longestLength = length;
            m_out.m_longest = m_out.m_ends.size();
        }
        m_buf += "\r\n";
        m_out.m_ends.push_back(m_buf.size());
    }
    size_t LineLength() const { return m_buf.size() - m_start; }

    void HeaderValue(std::string_view label, int64_t value)
    {
        Begin();
        m_buf += label;
        AppendDecimal(m_buf, value);
        End();
    }

    // Data byte i as "%02X", or "??" when the event holds fewer bytes.
    void HexData(const CMIDIEvent& event, size_t i)
    {
        if (i < event.m_arrData.size())
            AppendHexByte(m_buf, event.m_arrData[i]);
        else
            m_buf += "??";
    }
    // Data byte i as "%d", or "??".
    void DecimalData(const CMIDIEvent& event, size_t i)
    {
        if (i < event.m_arrData.size())
            AppendDecimal(m_buf, event.m_arrData[i]);
        else
            m_buf += "??";
    }

    void AddChannelEvent(const CMIDIEvent& event)
    {
        const unsigned kind = event.m_bStatus >> 4;
        AppendTime(m_buf, event.m_lDelta);
        m_buf.push_back(' ');
        m_buf += m_t.channelNames[kind];
        m_buf.push_back(' ');
        AppendHexByte(m_buf, event.m_bStatus);
        m_buf.push_back(' ');
        AppendHexByte(m_buf, event.m_bData1);
        if (kind == 0xC || kind == 0xD) return;  // program change, channel pressure: one data byte
        m_buf.push_back(' ');
        HexData(event, 0);
    }

    void AddSystemEvent(const CMIDIEvent& event)
    {
        m_buf += "SysEvent: ";
        AppendTime(m_buf, event.m_lDelta);
        m_buf += m_t.sysStatus;
        AppendHexByte(m_buf, event.m_bStatus);
        m_buf += m_t.sysKind;
        AppendHexByte(m_buf, event.m_bData1);
        m_buf += m_t.sysLength;
        AppendHex(m_buf, event.m_arrData.size(), 4, false);
    }

    void AddMetaEvent(const CMIDIEvent& event)
    {
        const uint8_t type = event.m_bData1;
        if (type >= 0x01 && type <= 0x07) return AddMetaData(true, "", event);
        switch (type) {
        case 0x2F: return AddEndOfTrack(event);
        case 0x51: return AddTempo(event);
        case 0x58: return AddTimeSignature(event);
        case 0x59: return AddKey(event);
        default: return AddMetaData(false, "MetaEvent", event);
        }
    }

    void AddEndOfTrack(const CMIDIEvent& event)
    {
        AppendTime(m_buf, event.m_lDelta);
        m_buf += m_t.endOfTrack;
        AppendHexByte(m_buf, event.m_bStatus);
        m_buf.push_back(' ');
        AppendHexByte(m_buf, event.m_bData1);
    }

    void AddTempo(const CMIDIEvent& event)
    {
        const CByteArray& d = event.m_arrData;
        AppendTime(m_buf, event.m_lDelta);
        m_buf += m_t.tempo;
        if (d.size() >= 3) {
            AppendDecimal(m_buf, BytesToLong(0, d[0], d[1], d[2]));
        } else {  // a short event: the bytes it holds, "??" for the rest
            for (size_t i = 0; i < 3; ++i) {
                if (i) m_buf.push_back(' ');
                HexData(event, i);
            }
        }
        m_buf += m_t.tempoUnit;
    }

    void AddTimeSignature(const CMIDIEvent& event)
    {
        const CByteArray& d = event.m_arrData;
        AppendTime(m_buf, event.m_lDelta);
        m_buf += m_t.timeSignature;
        DecimalData(event, 0);
        m_buf.push_back('/');
        if (d.size() < 2) {
            m_buf += "??";
        } else if (d[1] >= 31) {  // no 32-bit denominator: show the power itself
            m_buf += "2^";
            AppendDecimal(m_buf, d[1]);
        } else {
            AppendDecimal(m_buf, int64_t{1} << d[1]);
        }
        m_buf += m_t.midiClock;
        DecimalData(event, 2);
        m_buf += m_t.thirtySeconds;
        DecimalData(event, 3);
        m_buf.push_back(')');
    }

    void AddKey(const CMIDIEvent& event)
    {
        const CByteArray& d = event.m_arrData;
        AppendTime(m_buf, event.m_lDelta);
        if (d.empty()) {
            m_buf += m_t.unknownKey;
            m_buf += "??";
            return;
        }
        const int sf = static_cast<int8_t>(d[0]);
        if (sf < -7 || sf > 7) {
            m_buf += m_t.unknownKey;
            AppendDecimal(m_buf, sf);
            return;
        }
        m_buf += m_t.key;
        m_buf += kKeyNames[sf + 7];
        if (d.size() < 2)
            m_buf += " ??";
        else
            m_buf += d[1] != 0 ? " Minor" : " Major";
    }

    void AddMetaData(bool asText, std::string_view label, const CMIDIEvent& event)
    {
        const CByteArray& d = event.m_arrData;
        AppendTime(m_buf, event.m_lDelta);
        m_buf.push_back(' ');
        m_buf += label;
        m_buf.push_back(' ');
        if (!asText) {
            AppendHexByte(m_buf, event.m_bStatus);
            m_buf.push_back(' ');
            AppendHexByte(m_buf, event.m_bData1);
            m_buf.push_back(' ');
            AppendHex(m_buf, d.size(), 2, true);
            m_buf.push_back(':');
        }
        for (const uint8_t byte : d) {
            if (!asText) {
                m_buf.push_back(' ');
                AppendHexByte(m_buf, byte);
            } else if (byte != 0) {  // "%c" of a zero byte adds nothing
                m_buf.push_back(static_cast<char>(byte));
            }
            // Counted in bytes, so the cut may split a double-byte character.
            if (LineLength() > kMetaLineLimit) {
                m_buf += "...";
                break;
            }
        }
    }

    static int32_t BytesToLong(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0)
    {
        return static_cast<int32_t>(uint32_t{b3} << 24 | uint32_t{b2} << 16 | uint32_t{b1} << 8 | b0);
    }

    Listing& m_out;
    std::string& m_buf;
    const ListingTexts& m_t;
    size_t m_start = 0;
    size_t m_longestLength = 0;
};

Listing BuildListing(const std::string& path, const CSong& song)
{
    Listing listing;
    ListingBuilder(listing).FillList(path, song);
    return listing;
}

std::string EventLine(const CMIDIEvent& event)
{
    Listing listing;
    ListingBuilder(listing).AddEvent(event);
    return std::string(listing.Line(0));
}

}  // namespace korvanel
