// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Standard MIDI File writer: the steps of a save, appending to a byte buffer.
// Used through WriteSong (smf.h); declared here so tests can drive single steps.
//
// Error policy: the writer checks nothing and cannot fail (short of memory); writing
// the bytes to disk is the caller's business (file_io.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/song.h"

namespace korvanel {

class CSmfWriter {
public:
    explicit CSmfWriter(std::vector<uint8_t>& out) noexcept : m_out(out) {}

    // "MThd", 6, then the low bytes of format and track count and the division. The
    // count is the header's, not the number of tracks held.
    void WriteHeaderChunk(const CSong& song);
    // "MTrk", the length of the encoded events, the events. The whole track is measured
    // before anything of it is written, so its length is exact; m_lLength is not used.
    void WriteTrackChunk(const CMIDITrack& track);

    // One event, with its own status byte (no running status). System exclusive F0/F7
    // is status, count, bytes; every other non-channel event is status, second byte,
    // count, bytes. The raw form writes at out (EncodedSize bytes) and returns the end.
    static uint8_t* EncodeEvent(uint8_t* out, const CMIDIEvent& event) noexcept;
    static void EncodeEvent(std::vector<uint8_t>& buffer, const CMIDIEvent& event);
    static size_t EncodedSize(const CMIDIEvent& event) noexcept;

    // The shortest variable-length form of the unsigned 32-bit value: 1 to 4 bytes up
    // to 0x0FFFFFFF, 5 bytes above (so a delta that reads as negative survives).
    static uint8_t* AppendVarLen(uint8_t* out, uint32_t value) noexcept;
    static void AppendVarLen(std::vector<uint8_t>& buffer, uint32_t value);
    static size_t VarLenSize(uint32_t value) noexcept;

    void WriteByte(uint8_t b) { m_out.push_back(b); }
    void WriteWord(uint16_t w);
    void WriteDWord(uint32_t d);

private:
    std::vector<uint8_t>& m_out;
};

}  // namespace korvanel
