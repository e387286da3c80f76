// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song records: header values of a Standard MIDI File and its tracks, each track
// a list of events kept exactly as they stand in the file (delta time, status byte,
// following bytes). No decoding into notes or absolute times.
//
// Shared by the program and by libsarbelin, which reads these members directly: the
// members, their widths and their order change only together in both.
// Plain C++: no toolkit include, so the codec compiles, tests and fuzzes anywhere.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/byte_array.h"

// A size in the view's logical units (pixels): two signed 32-bit integers.
struct CSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

class CMIDIEvent {
public:
    int32_t m_lDelta = 0;   // ticks since the previous event of the track
    uint8_t m_bStatus = 0;  // the status byte
    uint8_t m_bData1 = 0;   // first data byte, meta type or system kind byte
    CByteArray m_arrData;   // the rest of the event's bytes

    friend bool operator==(const CMIDIEvent&, const CMIDIEvent&) = default;
};

static_assert(sizeof(CMIDIEvent) == 24, "events are held by value: keep them small");

class CMIDITrack {
public:
    int32_t m_lLength = 0;                // chunk length announced in the file; 0 if not read
    std::vector<CMIDIEvent> m_arrEvents;  // in file order, held by value
};

// The document's song: everything of the document but the framework's part (path,
// title, modified flag). CKorvanelDoc derives from it.
class CSong {
public:
    CSize m_sizeDoc{5500, 1800};  // drawing extent; set by the view as it sizes its picture
    uint16_t m_wFormat = 0;
    uint16_t m_wTrackCount = 0;  // as announced by the header; may differ from m_arrTracks.size()
    uint16_t m_wDivision = 0;    // unsigned; SMPTE form is not decoded
    std::vector<std::unique_ptr<CMIDITrack>> m_arrTracks;
    int32_t m_lRemain = 0;  // the loader's working counter

    CSize GetDocSize() const { return m_sizeDoc; }
    void SetDocSize(int32_t cx, int32_t cy) { m_sizeDoc = CSize{cx, cy}; }

    // File New: header values 0, no tracks, m_lRemain 0; m_sizeDoc is kept.
    void ResetSong()
    {
        m_wFormat = m_wTrackCount = m_wDivision = 0;
        m_arrTracks.clear();
        m_lRemain = 0;
    }
};
