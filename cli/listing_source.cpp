/*
 * Reads a file's bytes, then loads them; only a failed read returns nothing, while an incomplete
 * load keeps its song and sets kExitStructure.
 */
#include "cli/listing_source.h"

#include <cstdio>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"
#include "document/smf.h"

namespace korvanel::cli {

std::optional<LoadedSong> LoadForListing(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return std::nullopt;
    }
    // Built in place, so LoadSong fills the returned song directly.
    std::optional<LoadedSong> out(std::in_place);
    if (LoadSong(bytes, out->song).code != kLoadHeaderOk) out->exitCode = kExitStructure;
    return out;
}

}  // namespace korvanel::cli
