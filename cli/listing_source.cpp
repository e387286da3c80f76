#include "cli/listing_source.h"

#include <cstdio>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"
#include "document/smf.h"

namespace korvanel::cli {

std::optional<LoadedListing> LoadListing(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return std::nullopt;
    }
    CSong song;
    LoadedListing out;
    if (LoadSong(bytes, song).code != kLoadHeaderOk) out.exitCode = kExitStructure;
    bytes = {};  // the song holds everything now; keep the peak low
    try {
        out.listing = BuildListing(path, song);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvanel-cli: the listing could not be made: %s\n", e.what());
        return std::nullopt;
    }
    return out;
}

}  // namespace korvanel::cli
