// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/prepared_song.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "document/file_io.h"
#include "document/shown_name.h"

namespace korvanel {

PreparedSong PrepareSongFile(const std::string& path)
{
    PreparedSong prepared;
    try {
        std::vector<uint8_t> bytes;
        if (!ReadSongFileBytes(path, bytes, prepared.failure)) return prepared;
        // The file's bytes go while the song is read, as far as the read has passed
        // them; for the rare file whose read then needs bytes that went, the file is
        // read again and loaded keeping every byte a step comes back to.
        std::optional<LoadOutcome> outcome = ReadSongDroppingBytesAhead(bytes, prepared.song);
        if (!outcome) {
            prepared.song = CSong{};
            std::vector<uint8_t>().swap(bytes);
            if (!ReadSongFileBytes(path, bytes, prepared.failure)) return prepared;
            outcome = ReadSongDroppingBytes(bytes, prepared.song);
        }
        prepared.outcome = *outcome;
        std::vector<uint8_t>().swap(bytes);  // before the index is made (peak memory)
        if (!prepared.outcome.headerAccepted) return prepared;
        prepared.time = MakeSongTime(prepared.song);
        prepared.index.Sync(prepared.song);
    } catch (const std::bad_alloc&) {
        prepared = PreparedSong{};
        prepared.failure = "Cannot read \"" + ShownName(path) + "\": there is not enough memory for a file of that size.";
    }
    return prepared;
}

}  // namespace korvanel
