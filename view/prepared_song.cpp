// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/prepared_song.h"

#include <new>
#include <optional>

#include "document/load_song_file.h"
#include "document/shown_name.h"

namespace korvanel {

// Loads the song first and then derives its clock and paint index, stopping early with what is set
// so far when the file cannot be read or its header is refused.
PreparedSong PrepareSongFile(const std::string& path)
{
    PreparedSong prepared;
    try {
        const std::optional<SongFileRead> read = LoadSongFile(path, prepared.song, prepared.failure);
        if (!read) return prepared;
        prepared.outcome = read->outcome;
        if (!prepared.outcome.headerAccepted) return prepared;
        prepared.time = MakeSongTime(prepared.song);
        prepared.index.Sync(prepared.song);
    } catch (const std::bad_alloc&) {
        // Lets go of the partly read song before the message is built, so no half-filled result is
        // returned.
        prepared = PreparedSong{};
        prepared.failure =
            "Cannot read \"" + ShownName(path) + "\": there is not enough memory for a file of that size.";
    }
    return prepared;
}

}  // namespace korvanel
