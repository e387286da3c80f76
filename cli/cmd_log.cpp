// korvanel-cli log FILE: writes the detail listing of FILE to "SMF.log" in the current
// folder, as the dialog's "Log" button does (replaced atomically; a read-only log is
// not replaced). Exit 0, 1 after a structural error (what loaded is still written), 2
// when FILE cannot be read or the log cannot be written.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "sarbelin/listing_log.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "log FILE";

int Log(const std::vector<std::string>& args)
{
    if (args.size() != 1 || args[0].empty()) return UsageError(kUsage);
    const auto loaded = LoadSongFile(args[0]);
    if (!loaded) return kExitUsage;
    std::string error;
    try {
        if (WriteListingLog(BuildListing(args[0], loaded->song), kListingLogName, error)) return loaded->exitCode;
    } catch (const std::exception& e) {  // no memory, or no CP932 converter
        error = std::string("the listing could not be made: ") + e.what();
    }
    std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
    return kExitUsage;
}

}  // namespace

KORVANEL_CLI_COMMAND("log", kUsage, Log);

}  // namespace korvanel::cli
