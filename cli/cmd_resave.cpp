// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli resave IN OUT: loads IN and, when the whole file loaded, writes the song
// to OUT with the document's writer, atomically. After a structural error nothing is
// written (exit 1); a file that cannot be read or written gives exit 2.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "document/file_io.h"
#include "document/shown_name.h"
#include "document/smf.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "resave IN OUT";

int Resave(const ParsedArgs& parsed)
{
    const std::vector<std::string>& args = parsed.operands;
    if (args.size() != 2) return UsageError(kUsage);
    const auto loaded = LoadSongFile(args[0]);
    if (!loaded) return kExitUsage;
    if (loaded->exitCode != kExitOk) {
        if (args[1] == "-")
            std::fprintf(stderr, "korvanel-cli: nothing was written.\n");
        else
            std::fprintf(stderr, "korvanel-cli: %s was not written.\n", ShownName(args[1]).c_str());
        return loaded->exitCode;
    }
    std::string error;
    if (!WriteOutputBytes(args[1], WriteSong(loaded->song), false, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "resave",
    .usage = kUsage,
    .summary = "load a file and save it again",
    .purpose = "Loads IN and, only when all of it loaded, writes the song to OUT as the window's\n"
               "save does (every event with its own status byte), replacing OUT only when the\n"
               "new file is complete. After a structural error nothing is written. IN \"-\" is\n"
               "standard input, OUT \"-\" standard output (not a terminal).\n",
    .options = {},
    .run = Resave,
});

}  // namespace korvanel::cli
