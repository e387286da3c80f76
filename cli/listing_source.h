#pragma once
// Loads FILE for korvanel-cli list and log: the song as the program would hold it after
// File Open, and its detail listing with FILE as the listed path.
#include <optional>
#include <string>

#include "sarbelin/listing.h"

namespace korvanel::cli {

struct LoadedListing {
    Listing listing;
    int exitCode = 0;  // kExitOk, or kExitStructure when the load stopped early
};

// Reads and loads path; a structural error is reported on standard error (the load's
// message) and the listing holds what was loaded, as the program's dialog would.
// Returns nothing when the file cannot be read (the reason is on standard error).
std::optional<LoadedListing> LoadListing(const std::string& path);

}  // namespace korvanel::cli
