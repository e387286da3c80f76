// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/prepared_song.h"

#include <cstdint>
#include <new>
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
        prepared.outcome = ReadSong(bytes, prepared.song);
        bytes = {};  // the file's bytes go before the index is made (peak memory)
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
