// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/smf_check.h"

#include "document/smf_reader.h"

namespace korvanel {

LoadOutcome CheckSong(std::span<const uint8_t> bytes) noexcept
{
    // The header's fields only: ReadHeaderChunk and ReadTrackStart store nothing else.
    CSong header;
    CSmfReader reader(bytes, header);
    LoadOutcome outcome;
    outcome.code = reader.ReadHeaderChunk();
    if (outcome.code != kLoadHeaderOk) return outcome;
    outcome.headerAccepted = true;
    // ReadSong's tracks one after another (a large file's read side by side gives the
    // same code): each chunk's start, then its events as ReadEvent takes them.
    for (int i = 0; i < header.m_wTrackCount; ++i) {
        int32_t length = 0;
        int code = reader.ReadTrackStart(length);
        if (code == kLoadTrackOk && reader.SkipTrackEvents() != kLoadHeaderOk) code = kLoadUnexpectedEnd;
        if (code != kLoadTrackOk) {
            outcome.code = code;
            break;
        }
    }
    return outcome;
}

}  // namespace korvanel
