// SPDX-License-Identifier: GPL-3.0-or-later
// ReadSong and WriteSong: the whole-file steps of the reader and the writer.
#include "document/smf.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "document/each_on_threads.h"
#include "document/event_arrays.h"
#include "document/memory_hint.h"
#include "document/memory_room.h"
#include "document/passed_bytes.h"
#include "document/report.h"
#include "document/smf_reader.h"
#include "document/smf_writer.h"

namespace korvanel {

namespace {

// Files from this size, with at least two tracks, have their tracks read on threads.
// Files from this size also give their bytes back while they are read: a smaller buffer
// usually lies in the allocator's heap, where pages given back are soon faulted in again
// for the next allocation, costlier than the little memory it saves.
std::atomic<size_t> g_largeBytes{size_t(1) << 20};
constexpr unsigned kMostThreads = 16;

// One track read on its own: what ReadTrackChunk gave and where it left the reader.
struct TrackRead {
    std::unique_ptr<CMIDITrack> track;
    int code = kLoadBadTrackMark;
    size_t end = 0;
    int64_t remain = 0;
};

// Reads the tracks of the chunks found by the scan, each from its chunk's start, on a
// few threads. An allocation failure is passed on to the caller, as a sequential read
// would. passed (if any) is told each track's progress and end.
std::vector<TrackRead> ReadTracksOnThreads(std::span<const uint8_t> bytes,
                                           const std::vector<CSmfReader::TrackChunk>& chunks, PassedBytes* passed,
                                           MemoryBudget& budget)
{
    std::vector<TrackRead> reads(chunks.size());
    EachOnThreads(
        chunks.size(),
        [&](size_t i) {
            CSong one;
            LargeFileEventArrays arrays(false);
            CSmfReader reader(bytes, one, arrays);
            reader.SetMemoryBudget(&budget);
            reader.SetPassedBytes(passed, i);
            reader.SeekTo(chunks[i].start);
            reads[i].code = reader.ReadTrackChunk();
            reads[i].end = reader.Position();
            reads[i].remain = reader.Remain();
            if (!one.m_arrTracks.empty()) reads[i].track = std::move(one.m_arrTracks.front());
            if (passed) passed->Done(i, reads[i].code == kLoadTrackOk && reads[i].end == chunks[i].end);
        },
        kMostThreads);
    return reads;
}

// Empty only with passed's Ahead rule, when the read cannot go on over bytes that went.
// budget: the song's event arrays, all tracks together.
std::optional<LoadOutcome> ReadSongWith(std::span<const uint8_t> bytes, CSong& song, PassedBytes* passed,
                                        MemoryBudget& budget)
{
    LargeFileEventArrays arrays(true);
    CSmfReader reader(bytes, song, arrays);
    reader.SetMemoryBudget(&budget);
    LoadOutcome outcome;
    outcome.code = reader.ReadHeaderChunk();  // stores nothing unless it accepts
    if (outcome.code != kLoadHeaderOk) return outcome;
    outcome.headerAccepted = true;

    // Accepted: the old tracks go before the new ones are read (peak memory).
    song.m_arrTracks.clear();
    song.m_lRemain = 0;
    int i = 0;
    // A large file's tracks are read side by side, each from where the chunk scan puts
    // it. A track read from its chunk's start is what a sequential read gives when it
    // gets there, and it gets there as long as every track before ended exactly at its
    // announced end. So the tracks are taken in order up to and including the first that
    // did not end so; from there on they are read one after another, as always, from
    // where that one ended. Every result is the sequential read's.
    if (bytes.size() >= g_largeBytes.load(std::memory_order_relaxed) && song.m_wTrackCount >= 2) {
        const std::vector<CSmfReader::TrackChunk> chunks = reader.ScanTrackChunks(song.m_wTrackCount);
        if (chunks.size() >= 2) {
            if (passed) {
                std::vector<size_t> starts, ends;
                for (const CSmfReader::TrackChunk& chunk : chunks) {
                    starts.push_back(chunk.start);
                    ends.push_back(chunk.end);
                }
                passed->ExpectTracks(starts, ends);
            }
            std::vector<TrackRead> reads = ReadTracksOnThreads(bytes, chunks, passed, budget);
            while (i < int(reads.size())) {
                TrackRead& read = reads[size_t(i)];
                const bool clean = read.code == kLoadTrackOk && read.end == chunks[size_t(i)].end;
                // This one's read, or the reads after it, went or would go over bytes that
                // went (the Safely rule never lets those go).
                if (!clean && passed && passed->GetRule() == PassedBytes::Rule::Ahead &&
                    passed->GoneFrom(chunks[size_t(i)].end))
                    return std::nullopt;
                song.m_lRemain = static_cast<int32_t>(std::clamp<int64_t>(read.remain, INT32_MIN, INT32_MAX));
                if (read.code != kLoadTrackOk) {
                    outcome.code = read.code;  // the tracks read completely so far stay
                    return outcome;
                }
                song.m_arrTracks.push_back(std::move(read.track));
                reader.ContinueAfterTrack(read.end, read.remain);
                ++i;
                if (!clean) break;
            }
        }
    }
    reader.SetPassedBytes(passed);
    for (; i < song.m_wTrackCount; ++i) {
        const int code = reader.ReadTrackChunk();
        song.m_lRemain = static_cast<int32_t>(std::clamp<int64_t>(reader.Remain(), INT32_MIN, INT32_MAX));
        if (code != kLoadTrackOk) {
            outcome.code = code;  // the tracks read completely so far stay
            break;
        }
    }
    return outcome;
}

}  // namespace

void SetLargeFileBytes(size_t bytes)
{
    g_largeBytes.store(bytes, std::memory_order_relaxed);
}

size_t LargeFileBytes()
{
    return g_largeBytes.load(std::memory_order_relaxed);
}

LoadOutcome ReadSong(std::span<const uint8_t> bytes, CSong& song)
{
    MemoryBudget budget;
    return *ReadSongWith(bytes, song, nullptr, budget);
}

LoadOutcome ReadSong(std::span<const uint8_t> bytes, CSong& song, MemoryBudget& budget)
{
    return *ReadSongWith(bytes, song, nullptr, budget);
}

LoadOutcome ReadSongDroppingBytes(std::span<uint8_t> bytes, CSong& song)
{
    if (bytes.size() < g_largeBytes.load(std::memory_order_relaxed)) return ReadSong(bytes, song);
    PassedBytes passed(bytes, PassedBytes::Rule::Safely);
    MemoryBudget budget;
    return *ReadSongWith(bytes, song, &passed, budget);
}

std::optional<LoadOutcome> ReadSongDroppingBytesAhead(std::span<uint8_t> bytes, CSong& song)
{
    if (bytes.size() < g_largeBytes.load(std::memory_order_relaxed)) return ReadSong(bytes, song);
    PassedBytes passed(bytes, PassedBytes::Rule::Ahead);
    MemoryBudget budget;
    return ReadSongWith(bytes, song, &passed, budget);
}

LoadOutcome LoadSong(std::span<const uint8_t> bytes, CSong& song)
{
    const LoadOutcome outcome = ReadSong(bytes, song);
    if (outcome.code != kLoadHeaderOk) ShowError(LoadCodeMessage(outcome.code));
    return outcome;
}

std::vector<uint8_t> WriteSong(const CSong& song)
{
    // Room for the usual 3 to 5 bytes an event takes, so the buffer rarely has to move;
    // capacity that stays unused is never touched.
    size_t estimate = 14;
    for (const auto& track : song.m_arrTracks) estimate += 8 + 5 * track->m_arrEvents.size();
    std::vector<uint8_t> out;
    out.reserve(estimate);
    AdviseHugePages(out.data(), out.capacity());
    CSmfWriter writer(out);
    writer.WriteHeaderChunk(song);
    for (const auto& track : song.m_arrTracks) writer.WriteTrackChunk(*track);
    return out;
}

}  // namespace korvanel
