#pragma once
// Reads FILE and loads it as a song, as the program's File Open does: every command of
// korvanel-cli that takes a MIDI file starts here.
#include <cstddef>
#include <optional>
#include <string>

#include "document/smf.h"
#include "document/song.h"

namespace korvanel::cli {

struct LoadedSong {
    CSong song;
    LoadOutcome outcome;
    size_t fileSize = 0;
    int exitCode = 0;  // kExitOk, or kExitStructure when the load stopped early
};

// Reads and loads path ("-": standard input, at most kSongStreamLimit bytes; a name
// only when it is a regular file). A structural error is reported as the program reports it (the
// load's message through ShowError, standard error here) and the song holds what was
// loaded. Returns nothing when the file cannot be read ("korvanel-cli: <reason>" on
// standard error). std::bad_alloc passes to main().
std::optional<LoadedSong> LoadSongFile(const std::string& path);

}  // namespace korvanel::cli
