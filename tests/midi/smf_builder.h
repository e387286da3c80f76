// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds Standard MIDI Files byte by byte for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smftest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

inline void Be32(Bytes& out, uint32_t v)
{
    Append(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    Bytes out{'M', 'T', 'h', 'd'};
    // The length of the three 16-bit fields that follow, each written high byte first: division
    // 480 goes out as 01 E0.
    Be32(out, 6);
    Append(out, {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
                 uint8_t(division)});
    return out;
}

inline Bytes Chunk(const char* id, const Bytes& body)
{
    // Exactly four characters are read, so id needs at least that many; its terminating null is
    // not copied.
    Bytes out(id, id + 4);
    Be32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Track(const Bytes& body)
{
    return Chunk("MTrk", body);
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A variable-length quantity.
inline Bytes Vlq(uint32_t v)
{
    // The lowest seven bits form the last byte, its top bit clear to end the number. The loop puts
    // higher groups in front with the top bit set: 480 becomes 83 60, and 0 stays a single 00.
    Bytes tmp{uint8_t(v & 0x7F)};
    while (v >>= 7) tmp.insert(tmp.begin(), uint8_t(0x80 | (v & 0x7F)));
    return tmp;
}

// Only the low 24 bits of usPerQuarter are written: 500000 gives 07 A1 20.
inline Bytes Tempo(uint32_t delta, uint32_t usPerQuarter)
{
    return Cat({Vlq(delta),
                {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)}});
}

inline Bytes EndOfTrack(uint32_t delta = 0)
{
    return Cat({Vlq(delta), {0xFF, 0x2F, 0x00}});
}

}  // namespace smftest
