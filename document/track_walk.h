// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order in which ReadSong takes a song's tracks, for the walks that read the same
// tracks without the song (the check, the listing's first pass): tracks read side by side,
// each from its chunk's start, count as a read one after another gives them as long as
// every track before ended exactly at its announced end; from the first that did not,
// they are read one after another from where it ended.
// Plain C++, no toolkit. walk runs on several threads when side by side, each call on a
// reader and a result of its own.
#include <cstddef>
#include <span>
#include <vector>

#include "document/each_on_threads.h"
#include "document/smf_reader.h"

namespace korvanel {

// Walks count tracks from where reader stands (just past the header): walk(CSmfReader&,
// Result&) reads one track from the reader's position and returns its load code
// (kLoadTrackOk to go on), keep(Result&&) takes each track's result in track order. Side
// by side (on up to threads threads) when sideBySide and there are two tracks or more.
// Returns kLoadTrackOk, or the code of the track that stopped the walk (whose result is
// not kept).
template <class Result, class Walk, class Keep>
int WalkTracks(std::span<const uint8_t> bytes, CSmfReader& reader, size_t count, bool sideBySide, unsigned threads,
               Walk&& walk, Keep&& keep)
{
    size_t taken = 0;
    if (sideBySide && count >= 2) {
        const std::vector<CSmfReader::TrackChunk> chunks = reader.ScanTrackChunks(count);
        if (chunks.size() >= 2) {
            struct Read {
                Result result{};
                int code = kLoadBadTrackMark;
                size_t end = 0;
                int64_t remain = 0;
            };
            std::vector<Read> reads(chunks.size());
            EachOnThreads(
                chunks.size(),
                [&](size_t t) {
                    CSong none;
                    CSmfReader own(bytes, none);
                    own.SeekTo(chunks[t].start);
                    reads[t].code = walk(own, reads[t].result);
                    reads[t].end = own.Position();
                    reads[t].remain = own.Remain();
                },
                threads);
            while (taken < reads.size()) {
                Read& read = reads[taken];
                if (read.code != kLoadTrackOk) return read.code;
                keep(std::move(read.result));
                reader.ContinueAfterTrack(read.end, read.remain);
                if (read.end != chunks[taken++].end) break;
            }
        }
    }
    for (; taken < count; ++taken) {
        Result result{};
        if (const int code = walk(reader, result); code != kLoadTrackOk) return code;
        keep(std::move(result));
    }
    return kLoadTrackOk;
}

}  // namespace korvanel
