#pragma once
// Loads FILE for korvanel-cli list and log: the song as the program would hold it
// after File Open, whose listing names FILE as given.
#include <optional>
#include <string>

#include "document/song.h"

namespace korvanel::cli {

struct LoadedSong {
    CSong song;
    int exitCode = 0;  // kExitOk, or kExitStructure when the load stopped early
};

// Reads and loads path; a structural error is reported on standard error (the load's
// message) and the song holds what was loaded, as the program's dialog would list it.
// Returns nothing when the file cannot be read (the reason is on standard error).
std::optional<LoadedSong> LoadForListing(const std::string& path);

}  // namespace korvanel::cli
