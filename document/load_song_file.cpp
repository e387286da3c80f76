// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/load_song_file.h"

#include <cstdint>
#include <vector>

#include "document/file_io.h"

namespace korvanel {

std::optional<SongFileRead> LoadSongFile(const std::string& path, CSong& song, std::string& error,
                                         const SongFileOptions& options)
{
    const bool stream = options.streamFd >= 0;
    auto read = [&](std::vector<uint8_t>& bytes) {
        return stream ? ReadSongStream(options.streamFd, options.streamName, bytes, error)
                      : ReadSongFileBytes(path, bytes, error);
    };
    std::vector<uint8_t> bytes;
    if (!read(bytes)) return std::nullopt;
    SongFileRead result;
    result.fileSize = bytes.size();
    if (stream) {
        result.outcome = ReadSongDroppingBytes(bytes, song);
        return result;
    }
    if (const std::optional<LoadOutcome> outcome = ReadSongDroppingBytesAhead(bytes, song)) {
        result.outcome = *outcome;
        return result;
    }
    // A track did not end at its announced end, and bytes the read goes on with went
    // already: the file again, from the start, into an emptied song.
    song = CSong{};
    std::vector<uint8_t>().swap(bytes);
    if (!read(bytes)) return std::nullopt;
    result.fileSize = bytes.size();
    result.outcome = ReadSongDroppingBytes(bytes, song);
    return result;
}

}  // namespace korvanel
