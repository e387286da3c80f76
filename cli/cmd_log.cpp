// SPDX-License-Identifier: GPL-3.0-or-later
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

int Log(const ParsedArgs& args)
{
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];
    const auto loaded = LoadSongFile(path);
    if (!loaded) return kExitUsage;
    std::string error;
    try {
        if (WriteListingLog(BuildListing(WindowName(path), loaded->song), kListingLogName, error))
            return loaded->exitCode;
    } catch (const std::exception& e) {  // no memory, or no CP932 converter
        error = std::string("the listing could not be made: ") + e.what();
    }
    std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
    return kExitUsage;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "log",
    .usage = kUsage,
    .summary = "write the detail listing to SMF.log",
    .purpose = "Writes the detail listing of FILE to \"SMF.log\" in the current folder, as the\n"
               "detail dialog's \"Log\" button does (CP932, CR LF; replaced only when complete,\n"
               "a read-only log is left alone). FILE \"-\" is standard input.\n",
    .options = {},
    .run = Log,
});

}  // namespace korvanel::cli
