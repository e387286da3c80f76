// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A song file read whole, away from the UI thread, together with what the view would
// otherwise work out on the UI thread before its first paint: the song's clock and its
// paint index. The index refers to the song's tracks, which keep their addresses when
// the tracks are moved into another song (each is held by unique_ptr).
// Plain C++: no toolkit include; safe to run on any one thread.
#include <string>

#include "document/smf.h"
#include "document/song.h"
#include "document/song_time.h"
#include "view/song_paint_index.h"

namespace korvanel {

struct PreparedSong {
    // Set when the file could not be read at all (or memory ran out): the message to
    // show, and nothing else is set.
    std::string failure;
    // The reader's outcome: a header refused leaves `song` empty; a failure inside the
    // tracks keeps the tracks read before it, as an open in place does.
    LoadOutcome outcome;
    CSong song;
    SongTime time;
    SongPaintIndex index;
};

PreparedSong PrepareSongFile(const std::string& path);

}  // namespace korvanel
