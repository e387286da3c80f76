// SPDX-License-Identifier: GPL-3.0-or-later
// The Standard MIDI File writer. See smf_writer.h for the error policy.
//
// Events are measured, then encoded through a raw pointer into space made for them:
// pushing byte by byte into a vector makes the compiler reload its end pointer after
// every byte stored (bytes may alias anything), which costs several times as much.
#include "document/smf_writer.h"

#include <algorithm>

#include <bit>
#include <cstring>

namespace korvanel {
namespace {

bool HasCount(uint8_t status)
{
    return status < 0x80 || status > 0xEF;
}
bool IsSysex(uint8_t status)
{
    return status == 0xF0 || status == 0xF7;
}

inline size_t VarLenBytes(uint32_t value) noexcept
{
    const int bits = std::bit_width(value | 1u);
    return static_cast<size_t>((bits + 6) / 7);
}

// Groups of 7 bits, most significant first; all but the last byte have bit 7 set.
inline uint8_t* PutVarLen(uint8_t* out, uint32_t value) noexcept
{
    if (value < 0x80) {
        *out++ = static_cast<uint8_t>(value);
        return out;
    }
    for (size_t i = VarLenBytes(value) - 1; i > 0; --i)
        *out++ = static_cast<uint8_t>(0x80 | ((value >> (7 * i)) & 0x7F));
    *out++ = static_cast<uint8_t>(value & 0x7F);
    return out;
}

inline size_t EventBytes(const CMIDIEvent& event) noexcept
{
    const uint8_t status = event.m_bStatus;
    const size_t n = event.m_arrData.size();
    size_t size = VarLenBytes(static_cast<uint32_t>(event.m_lDelta)) + 1 + n;
    if (!IsSysex(status)) size += 1;  // m_bData1
    if (HasCount(status)) size += VarLenBytes(static_cast<uint32_t>(n));
    return size;
}

inline uint8_t* PutEvent(uint8_t* out, const CMIDIEvent& event) noexcept
{
    out = PutVarLen(out, static_cast<uint32_t>(event.m_lDelta));
    const uint8_t status = event.m_bStatus;
    *out++ = status;
    // For F0/F7, m_bData1 is only a copy of the first counted byte.
    if (!IsSysex(status)) *out++ = event.m_bData1;
    const size_t n = event.m_arrData.size();
    if (HasCount(status)) out = PutVarLen(out, static_cast<uint32_t>(n));
    if (n == 1) {
        *out++ = event.m_arrData[0];
    } else if (n) {
        std::memcpy(out, event.m_arrData.data(), n);
        out += n;
    }
    return out;
}

size_t TrackBytes(const CMIDITrack& track) noexcept
{
    size_t length = 0;
    for (const CMIDIEvent& event : track.m_arrEvents) length += EventBytes(event);
    return length;
}

}  // namespace

void CSmfWriter::WriteWord(uint16_t w)
{
    WriteByte(static_cast<uint8_t>(w >> 8));
    WriteByte(static_cast<uint8_t>(w));
}

void CSmfWriter::WriteDWord(uint32_t d)
{
    WriteByte(static_cast<uint8_t>(d >> 24));
    WriteByte(static_cast<uint8_t>(d >> 16));
    WriteByte(static_cast<uint8_t>(d >> 8));
    WriteByte(static_cast<uint8_t>(d));
}

void CSmfWriter::WriteHeaderChunk(const CSong& song)
{
    m_out.insert(m_out.end(), {'M', 'T', 'h', 'd'});
    WriteDWord(6);
    WriteByte(0);
    WriteByte(static_cast<uint8_t>(song.m_wFormat));
    // The tracks written, not the count the file announced: a song whose load stopped
    // short (or a take's header with its track not yet there) saves as a file that loads.
    // Both bytes, so that a song of more than 255 tracks keeps them all.
    WriteWord(static_cast<uint16_t>(std::min<size_t>(song.m_arrTracks.size(), 0xFFFF)));
    WriteWord(song.m_wDivision);
}

size_t CSmfWriter::VarLenSize(uint32_t value) noexcept
{
    return VarLenBytes(value);
}

uint8_t* CSmfWriter::AppendVarLen(uint8_t* out, uint32_t value) noexcept
{
    return PutVarLen(out, value);
}

void CSmfWriter::AppendVarLen(std::vector<uint8_t>& buffer, uint32_t value)
{
    const size_t old = buffer.size();
    buffer.resize(old + VarLenSize(value));
    AppendVarLen(buffer.data() + old, value);
}

size_t CSmfWriter::EncodedSize(const CMIDIEvent& event) noexcept
{
    return EventBytes(event);
}

uint8_t* CSmfWriter::EncodeEvent(uint8_t* out, const CMIDIEvent& event) noexcept
{
    return PutEvent(out, event);
}

void CSmfWriter::EncodeEvent(std::vector<uint8_t>& buffer, const CMIDIEvent& event)
{
    const size_t old = buffer.size();
    buffer.resize(old + EncodedSize(event));
    EncodeEvent(buffer.data() + old, event);
}

void CSmfWriter::WriteTrackChunk(const CMIDITrack& track)
{
    // Measured first, track by track: the second pass finds the events still in cache.
    const size_t length = TrackBytes(track);
    m_out.insert(m_out.end(), {'M', 'T', 'r', 'k'});
    WriteDWord(static_cast<uint32_t>(length));
    const size_t start = m_out.size();
    m_out.resize(start + length);
    uint8_t* out = m_out.data() + start;
    for (const CMIDIEvent& event : track.m_arrEvents) out = PutEvent(out, event);
}

}  // namespace korvanel
