// SPDX-License-Identifier: GPL-3.0-or-later
// The line makers. Each works on a local cursor (p): writes through a char pointer may
// alias anything, and a cursor kept in memory would be reloaded after every byte.
#include "sarbelin/event_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "sarbelin/line_format.h"

namespace korvanel {

using line_format::AppendDecimal;
using line_format::AppendHex;
using line_format::AppendHexByte;
using line_format::AppendTime;
using line_format::Put;

namespace {

// Indexed by sf + 7, so the 15 entries cover sf from -7 to 7: -3 gives index 4, "Eb", and 0 gives
// index 7, "C". KeyLine checks the range before it looks here.
constexpr std::string_view kKeyNames[15] = {"B", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                            "G", "D",  "A",  "E",  "B",  "F#", "C#"};

int32_t BytesToLong(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0)
{
    // Widened to unsigned before shifting, because a byte of 0x80 or more shifted left by 24 would
    // not fit the int it promotes to.
    return static_cast<int32_t>(uint32_t{b3} << 24 | uint32_t{b2} << 16 | uint32_t{b1} << 8 | b0);
}

// Data byte i as "%02X", or "??" when the event holds fewer bytes.
void HexData(char*& p, const CByteArray& d, size_t i)
{
    if (i < d.size())
        AppendHexByte(p, d[i]);
    else
        Put(p, "??");
}

// Data byte i as "%d", or "??".
void DecimalData(char*& p, const CByteArray& d, size_t i)
{
    if (i < d.size())
        AppendDecimal(p, d[i]);
    else
        Put(p, "??");
}

char* ChannelLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    const uint8_t status = event.m_bStatus, data1 = event.m_bData1;
    const unsigned kind = status >> 4;
    AppendTime(p, event.m_lDelta);
    *p++ = ' ';
    // WriteEventLine sends only statuses below 0xF0 here, so kind is at most 14.
    const PaddedText& name = t.paddedChannelNames[kind];
    // The whole padded storage is copied, then p moves by the name's real size only; later writes
    // cover the surplus or it lies past the returned end. The buffer therefore needs room for the
    // storage, not just the name.
    std::memcpy(p, name.bytes.data(), name.bytes.size());  // within the line's room
    p += name.size;
    *p++ = ' ';
    AppendHexByte(p, status);
    *p++ = ' ';
    AppendHexByte(p, data1);
    if (kind == 0xC || kind == 0xD) return p;  // program change, channel pressure: one data byte
    *p++ = ' ';
    // The first data byte sits in m_bData1, so element 0 of the array is the second one.
    HexData(p, event.m_arrData, 0);
    return p;
}

char* SystemLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    Put(p, "SysEvent: ");
    AppendTime(p, event.m_lDelta);
    Put(p, t.sysStatus);
    AppendHexByte(p, event.m_bStatus);
    Put(p, t.sysKind);
    AppendHexByte(p, event.m_bData1);
    Put(p, t.sysLength);
    // Only the count of data bytes is listed, never the bytes, so a long event cannot outgrow the
    // line: 18 bytes show as "0012".
    AppendHex(p, event.m_arrData.size(), 4, false);
    return p;
}

char* EndOfTrackLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    AppendTime(p, event.m_lDelta);
    Put(p, t.endOfTrack);
    AppendHexByte(p, event.m_bStatus);
    *p++ = ' ';
    AppendHexByte(p, event.m_bData1);
    return p;
}

char* TempoLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    const CByteArray& d = event.m_arrData;
    AppendTime(p, event.m_lDelta);
    Put(p, t.tempo);
    if (d.size() >= 3) {
        // Big-endian, three bytes: 07 A1 20 gives 500000. Bytes after the third are ignored.
        AppendDecimal(p, BytesToLong(0, d[0], d[1], d[2]));
    } else {  // a short event: the bytes it holds, "??" for the rest
        for (size_t i = 0; i < 3; ++i) {
            if (i) *p++ = ' ';
            HexData(p, d, i);
        }
    }
    Put(p, t.tempoUnit);
    return p;
}

char* TimeSignatureLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    const CByteArray& d = event.m_arrData;
    AppendTime(p, event.m_lDelta);
    Put(p, t.timeSignature);
    DecimalData(p, d, 0);
    *p++ = '/';
    if (d.size() < 2) {
        Put(p, "??");
    } else if (d[1] >= 31) {  // no 32-bit denominator: show the power itself
        Put(p, "2^");
        AppendDecimal(p, d[1]);
    } else {
        // The power is at most 30 here, so the shift stays defined; data 06 03 lists as "6/8".
        AppendDecimal(p, int64_t{1} << d[1]);
    }
    Put(p, t.midiClock);
    DecimalData(p, d, 2);
    Put(p, t.thirtySeconds);
    DecimalData(p, d, 3);
    *p++ = ')';
    return p;
}

char* KeyLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    const CByteArray& d = event.m_arrData;
    AppendTime(p, event.m_lDelta);
    if (d.empty()) {
        Put(p, t.unknownKey);
        Put(p, "??");
        return p;
    }
    // The byte is signed: 0xFD means -3, and without the cast it would read as 253 and be listed
    // as unknown.
    const int sf = static_cast<int8_t>(d[0]);
    if (sf < -7 || sf > 7) {
        Put(p, t.unknownKey);
        AppendDecimal(p, sf);
        return p;
    }
    Put(p, t.key);
    Put(p, kKeyNames[sf + 7]);
    if (d.size() < 2)
        Put(p, " ??");
    else
        Put(p, d[1] != 0 ? " Minor" : " Major");
    return p;
}

char* MetaDataLine(char* p, bool asText, std::string_view label, const CMIDIEvent& event)
{
    // Kept so the length limit also counts the time column, the label and the hex prefix.
    char* const start = p;
    const CByteArray& d = event.m_arrData;
    AppendTime(p, event.m_lDelta);
    *p++ = ' ';
    Put(p, label);
    *p++ = ' ';
    if (!asText) {
        AppendHexByte(p, event.m_bStatus);
        *p++ = ' ';
        AppendHexByte(p, event.m_bData1);
        *p++ = ' ';
        // The full size, even when the bytes below are cut; two digits are a minimum, so 300 bytes
        // show as "12C".
        AppendHex(p, d.size(), 2, true);
        *p++ = ':';
    }
    // Text bytes go in unchanged, CR and LF included; decoding for the screen turns those into
    // blanks.
    for (const uint8_t byte : d) {
        if (!asText) {
            *p++ = ' ';
            AppendHexByte(p, byte);
        } else if (byte != 0) {  // "%c" of a zero byte adds nothing
            *p++ = static_cast<char>(byte);
        }
        // Counted in bytes, so the cut may split a double-byte character.
        if (static_cast<size_t>(p - start) > kMetaLineLimit) {
            // Tested after each byte, so a hex step of three bytes can take the line from 256 to
            // 259, and the dots to 262, exactly kMaxEventLineBytes. A longer step would need that
            // constant raised.
            Put(p, "...");
            break;
        }
    }
    return p;
}

char* MetaLine(char* p, const CMIDIEvent& event, const ListingTexts& t)
{
    const uint8_t type = event.m_bData1;
    // Text types carry an empty label, which leaves two blanks between the time and the text.
    if (type >= 0x01 && type <= 0x07) return MetaDataLine(p, true, "", event);
    switch (type) {
    case 0x2F: return EndOfTrackLine(p, event, t);
    case 0x51: return TempoLine(p, event, t);
    case 0x58: return TimeSignatureLine(p, event, t);
    case 0x59: return KeyLine(p, event, t);
    default: return MetaDataLine(p, false, "MetaEvent", event);
    }
}

}  // namespace

char* WriteEventLine(char* p, const CMIDIEvent& event, const ListingTexts& texts)
{
    if (event.m_bStatus < 0xF0) return ChannelLine(p, event, texts);
    // Must come before the system case, which would otherwise take 0xFF as well.
    if (event.m_bStatus == 0xFF) return MetaLine(p, event, texts);
    return SystemLine(p, event, texts);
}

}  // namespace korvanel
