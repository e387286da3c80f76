// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader's steps taken one after another, as a load took them before tracks were
// read side by side: what every other way of reading a song must give. Header-only and
// plain C++, for the tests and the fuzz targets alike.
#include <algorithm>
#include <cstdint>
#include <span>

#include "document/smf.h"
#include "document/smf_reader.h"

namespace korvanel::test {

inline LoadOutcome ReadOneAfterAnother(std::span<const uint8_t> bytes, CSong& song)
{
    CSmfReader reader(bytes, song);
    LoadOutcome outcome;
    outcome.code = reader.ReadHeaderChunk();
    if (outcome.code != kLoadHeaderOk) return outcome;
    outcome.headerAccepted = true;
    song.m_arrTracks.clear();
    song.m_lRemain = 0;
    for (int i = 0; i < song.m_wTrackCount; ++i) {
        const int code = reader.ReadTrackChunk();
        song.m_lRemain = static_cast<int32_t>(std::clamp<int64_t>(reader.Remain(), INT32_MIN, INT32_MAX));
        if (code != kLoadTrackOk) {
            outcome.code = code;
            break;
        }
    }
    return outcome;
}

}  // namespace korvanel::test
