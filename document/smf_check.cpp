// SPDX-License-Identifier: GPL-3.0-or-later
// The load's outcome from the reader's steps alone. Large files: the tracks are looked at
// on up to kMostThreads threads (each job only its own track's reader and result), then
// taken in order as ReadSong takes what its threads read.
#include "document/smf_check.h"

#include <atomic>
#include <new>
#include <vector>

#include "document/smf_reader.h"
#include "document/track_walk.h"

namespace korvanel {
namespace {

constexpr unsigned kMostThreads = 16;

using Claims = CSmfReader::TrackClaims;

// A claim the budget cut or refused: the load may take another path than the check's.
struct NotSure {};

// The memory the load's arrays claim, made of a budget that is never given anything back
// (so it is at least what the load holds at any moment, whatever its threads' order).
class Reckoning {
public:
    explicit Reckoning(MemoryBudget& budget) : m_budget(budget) {}

    // A track's first reservation, before its events are looked at.
    void Reserve(size_t events)
    {
        const size_t bytes = events * sizeof(CMIDIEvent);
        if (bytes > 0 && Claim(bytes, true) < bytes) throw NotSure{};
    }
    // The rest of the track's claims, once its events are counted.
    void Filled(const Claims& claims)
    {
        if (claims.grown > 0) Claim(claims.grown * sizeof(CMIDIEvent), false);
        if (claims.largeData > 0) Claim(static_cast<size_t>(claims.largeData), false);
    }
    size_t Total() const { return m_total.load(); }

private:
    size_t Claim(size_t bytes, bool estimate)
    {
        try {
            const size_t granted = m_budget.Claim(bytes, estimate ? 0 : bytes, estimate);
            m_total += granted;
            return granted;
        } catch (const std::bad_alloc&) {
            throw NotSure{};
        }
    }

    MemoryBudget& m_budget;
    std::atomic<size_t> m_total{0};
};

// ReadTrackChunk's steps for the next track, storing nothing.
int LookAtTrack(CSmfReader& reader, Reckoning& reckoning)
{
    int32_t length = 0;
    const int code = reader.ReadTrackStart(length);
    if (code != kLoadTrackOk) return code;
    reckoning.Reserve(reader.EventsToReserve());
    Claims claims;
    const int skipped = reader.SkipTrackEvents(claims);
    reckoning.Filled(claims);
    return skipped == kLoadHeaderOk ? kLoadTrackOk : kLoadUnexpectedEnd;
}

// The outcome ReadSong gives; reckoning gets the claims of every track the load reads
// (with a large file's tracks read side by side, those after the one that ends the load
// too). NotSure when one is cut.
LoadOutcome Look(std::span<const uint8_t> bytes, Reckoning& reckoning)
{
    CSong header;  // the header's fields only
    CSmfReader reader(bytes, header);
    LoadOutcome outcome;
    outcome.code = reader.ReadHeaderChunk();
    if (outcome.code != kLoadHeaderOk) return outcome;
    outcome.headerAccepted = true;
    struct Nothing {};
    const int code = WalkTracks<Nothing>(
        bytes, reader, header.m_wTrackCount, bytes.size() >= LargeFileBytes(), kMostThreads,
        [&](CSmfReader& track, Nothing&) { return LookAtTrack(track, reckoning); }, [](Nothing&&) {});
    if (code != kLoadTrackOk) outcome.code = code;
    return outcome;
}

}  // namespace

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

std::optional<LoadOutcome> CheckSongWithin(std::span<const uint8_t> bytes, MemoryBudget& budget)
{
    Reckoning reckoning(budget);
    LoadOutcome outcome;
    try {
        outcome = Look(bytes, reckoning);
    } catch (const NotSure&) {
        return std::nullopt;
    }
    // What else the load allocates (the tracks, the vectors' blocks, the allocator's
    // rounding) is small beside the arrays: an eighth more, and a MiB, cover it.
    const size_t total = reckoning.Total();
    if (!CanMapNow(total + total / 8 + (size_t(1) << 20))) return std::nullopt;
    return outcome;
}

}  // namespace korvanel
