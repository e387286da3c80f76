// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a broken invariant aborts (libFuzzer reports it as a
// crash, with the input); the fuzzer's bytes read from the front as small fields, so
// that a seed is a few parameter bytes followed by a file (fuzz/make-seeds); songs
// made from those bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "document/smf.h"
#include "document/song.h"

namespace korvanel::fuzz {

inline void Require(bool condition, const char* target, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: invariant broken: %s\n", target, what);
        std::abort();
    }
}

// The input, read from the front; past its end every field reads as 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Remaining() const { return m_size - m_pos; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return uint16_t(Byte() << 8 | Byte()); }
    uint32_t U32() { return uint32_t(U16()) << 16 | U16(); }
    // A value in [low, high] (high - low below 65536).
    int Range(int low, int high) { return low + int(U16() % uint32_t(high - low + 1)); }
    // count bytes (fewer at the end of the input).
    std::span<const uint8_t> Bytes(size_t count)
    {
        if (count > Remaining()) count = Remaining();
        const std::span<const uint8_t> out(m_data + m_pos, count);
        m_pos += count;
        return out;
    }
    // A length byte, then that many bytes.
    std::string String()
    {
        const auto bytes = Bytes(Byte());
        return std::string(bytes.begin(), bytes.end());
    }
    std::span<const uint8_t> Rest() { return Bytes(Remaining()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A song as the program can hold one. Mode byte even: the reader's result for the
// rest of the input (what a user opens). Odd: tracks of events made directly (any
// status byte with any amount of data, as a recording or a damaged file leaves
// them), with deltas the reader could have read (0 to 0x0FFFFFFF).
inline void MakeSong(Input& in, CSong& song)
{
    if (in.Byte() % 2 == 0) {
        ReadSong(in.Rest(), song);
        return;
    }
    song.m_wFormat = in.U16();
    song.m_wTrackCount = in.U16();
    song.m_wDivision = in.U16();
    const int tracks = in.Range(0, 4);
    for (int t = 0; t < tracks && in.Remaining() > 0; ++t) {
        auto track = std::make_unique<CMIDITrack>();
        track->m_lLength = int32_t(in.U32());
        const int events = in.Range(0, 64);
        for (int e = 0; e < events && in.Remaining() > 0; ++e) {
            CMIDIEvent event;
            event.m_lDelta = int32_t(in.U32() & 0x0FFFFFFF);
            event.m_bStatus = in.Byte();
            event.m_bData1 = in.Byte();
            const auto data = in.Bytes(size_t(in.Range(0, 300)));
            event.m_arrData.assign(data.data(), data.size());
            track->m_arrEvents.push_back(std::move(event));
        }
        song.m_arrTracks.push_back(std::move(track));
    }
}

}  // namespace korvanel::fuzz
