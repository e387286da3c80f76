// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the reading of tracks side by side: every file counts as large here,
// so each input's tracks are read on threads, and the forms that give the bytes back as
// they are passed run their bookkeeping. Each must give exactly what the reader's steps
// taken one after another give: the header values, the tracks with their events, the
// load code and the remaining count. Any difference aborts (a crash for libFuzzer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "document/smf.h"
#include "document/song.h"
#include "tests/support/sequential_read.h"

namespace {

using namespace korvanel;
using korvanel::test::ReadOneAfterAnother;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "parallel_read_fuzz: differs from the sequential read: %s\n", what);
        std::abort();
    }
}

void RequireSame(const LoadOutcome& a, const CSong& songA, const LoadOutcome& b, const CSong& songB, const char* form)
{
    Require(a.code == b.code && a.headerAccepted == b.headerAccepted, form);
    Require(songA.m_wFormat == songB.m_wFormat && songA.m_wTrackCount == songB.m_wTrackCount &&
                songA.m_wDivision == songB.m_wDivision && songA.m_lRemain == songB.m_lRemain,
            form);
    Require(songA.m_arrTracks.size() == songB.m_arrTracks.size(), form);
    for (size_t i = 0; i < songA.m_arrTracks.size(); ++i) {
        Require(songA.m_arrTracks[i]->m_lLength == songB.m_arrTracks[i]->m_lLength, form);
        Require(songA.m_arrTracks[i]->m_arrEvents == songB.m_arrTracks[i]->m_arrEvents, form);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool everyFileLarge = (SetLargeFileBytes(0), true);
    (void)everyFileLarge;
    const std::span<const uint8_t> input(data, size);

    CSong expected;
    const LoadOutcome sequential = ReadOneAfterAnother(input, expected);

    CSong plain;
    RequireSame(sequential, expected, ReadSong(input, plain), plain, "ReadSong");

    std::vector<uint8_t> bytes(data, data + size);
    CSong dropping;
    RequireSame(sequential, expected, ReadSongDroppingBytes(bytes, dropping), dropping, "ReadSongDroppingBytes");

    // Bytes given back ahead; when the read then needs some that went, the bytes again
    // (here: a fresh copy) into a new song, as korvanel-cli reads the file again.
    bytes.assign(data, data + size);
    CSong ahead;
    std::optional<LoadOutcome> outcome = ReadSongDroppingBytesAhead(bytes, ahead);
    if (!outcome) {
        ahead = CSong();
        bytes.assign(data, data + size);
        outcome = ReadSongDroppingBytes(bytes, ahead);
    }
    RequireSame(sequential, expected, *outcome, ahead, "ReadSongDroppingBytesAhead");
    return 0;
}
