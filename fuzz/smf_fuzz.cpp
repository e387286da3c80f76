// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the SMF reader, with the writer's round trip as an invariant:
//  - a header the reader refuses leaves the song exactly as it was;
//  - the outcome without the song (smf_check.h) is the load's, and so is the one the
//    check vouches for within memory that nothing limits;
//  - a file that loaded whole, written and read again, gives the same song, and
//    writing that song again gives the same bytes.
// Any broken invariant aborts, which libFuzzer reports as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "document/memory_room.h"
#include "document/smf.h"
#include "document/smf_check.h"
#include "document/song.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "smf_fuzz: invariant broken: %s\n", what);
        std::abort();
    }
}

// A song that no header in the fuzzer's input can produce by accident.
void FillSentinel(CSong& song)
{
    song.m_wFormat = 0x1234;
    song.m_wTrackCount = 0x5678;
    song.m_wDivision = 0x9ABC;
    song.m_lRemain = -77;
    auto track = std::make_unique<CMIDITrack>();
    track->m_lLength = 42;
    track->m_arrEvents.push_back(CMIDIEvent{7, 0x90, 0x3C, CByteArray(reinterpret_cast<const uint8_t*>("d"), 1)});
    song.m_arrTracks.push_back(std::move(track));
}

bool IsSentinel(const CSong& song)
{
    return song.m_wFormat == 0x1234 && song.m_wTrackCount == 0x5678 && song.m_wDivision == 0x9ABC &&
           song.m_lRemain == -77 && song.m_arrTracks.size() == 1 && song.m_arrTracks[0]->m_lLength == 42 &&
           song.m_arrTracks[0]->m_arrEvents.size() == 1 && song.m_arrTracks[0]->m_arrEvents[0].m_lDelta == 7;
}

bool SameSong(const CSong& a, const CSong& b)
{
    if (a.m_wFormat != b.m_wFormat || a.m_wTrackCount != b.m_wTrackCount || a.m_wDivision != b.m_wDivision ||
        a.m_arrTracks.size() != b.m_arrTracks.size())
        return false;
    for (size_t i = 0; i < a.m_arrTracks.size(); ++i) {
        if (a.m_arrTracks[i]->m_arrEvents != b.m_arrTracks[i]->m_arrEvents) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSong song;
    FillSentinel(song);
    const korvanel::LoadOutcome outcome = korvanel::ReadSong({data, size}, song);
    const korvanel::LoadOutcome checked = korvanel::CheckSong({data, size});
    Require(checked.code == outcome.code && checked.headerAccepted == outcome.headerAccepted,
            "the check's outcome is not the load's");
    korvanel::MemoryBudget room(korvanel::Room{SIZE_MAX, SIZE_MAX});
    const std::optional<korvanel::LoadOutcome> within = korvanel::CheckSongWithin({data, size}, room);
    Require(!within || (within->code == outcome.code && within->headerAccepted == outcome.headerAccepted),
            "the outcome the check vouches for is not the load's");
    if (!outcome.headerAccepted) {
        Require(outcome.code >= 2 && outcome.code <= 5 && outcome.code != 4, "header failure code");
        Require(IsSentinel(song), "a refused header changed the song");
        return 0;
    }
    Require(song.m_arrTracks.size() <= song.m_wTrackCount, "more tracks than announced");
    if (outcome.code != korvanel::kLoadHeaderOk) {
        Require(outcome.code == korvanel::kLoadBadTrackMark || outcome.code == korvanel::kLoadUnexpectedEnd,
                "track failure code");
        Require(song.m_arrTracks.size() < song.m_wTrackCount, "a failed load held every track");
        return 0;
    }
    Require(song.m_arrTracks.size() == song.m_wTrackCount, "a whole load lacks tracks");

    const std::vector<uint8_t> written = korvanel::WriteSong(song);
    CSong again;
    const korvanel::LoadOutcome reread = korvanel::ReadSong(written, again);
    Require(reread.code == korvanel::kLoadHeaderOk, "the written file does not load whole");
    Require(SameSong(song, again), "the written file reads back as another song");
    Require(korvanel::WriteSong(again) == written, "writing is not stable");
    for (const auto& track : again.m_arrTracks) Require(track->m_lLength >= 0, "written length");
    return 0;
}
