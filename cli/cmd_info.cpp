// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli info [--json] FILE...: a summary of each file (summary/song_info.h).
// Exit 0, 1 when a file has a structural error (what loaded is summed up), 2 when one
// cannot be read; the worst of the files.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "summary/song_info.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "info [--json] [--jobs N] FILE...";

int Info(const ParsedArgs& args)
{
    unsigned jobs = 1;
    if (!ParseFiles(args, "info", jobs)) return UsageError(kUsage);
    const bool json = args.Has("json");
    const bool several = args.operands.size() > 1;
    return RunFiles(args.operands, jobs, false, [json, several](const std::string& path, FileOutput& out) {
        const auto loaded = LoadSongFile(path, out);
        if (!loaded) return kExitUsage;
        const SongInfo info = SummarizeSong(loaded->song, loaded->outcome);
        const std::string name = DisplayName(path);
        std::string text = json ? SongInfoJson(info, name) : SongInfoText(info, name);
        if (several && !json) text += "\n";
        return out.Out(text) ? loaded->exitCode : kExitUsage;
    });
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "info",
    .usage = kUsage,
    .summary = "summarise files: tracks, length, tempo, events",
    .purpose = "Prints a summary of each FILE as loaded by the program: format, tracks (held and\n"
               "announced), division, duration in seconds (from the tempo map) and ticks, the\n"
               "first tempo and the number of tempo events, the first time and key signature,\n"
               "the track names (UTF-8, else read as CP932), the events by kind, and whether the\n"
               "file loaded whole. FILE \"-\" is standard input.\n",
    .options = {{"json", nullptr, "one JSON object a line for each file"}, kJobsOption},
    .run = Info,
});

}  // namespace korvanel::cli
