// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli check FILE...: loads each file as the program would and reports a load's
// message, after the file's name, on standard error. Exit 0 when every file loaded
// whole, 1 when one has a structural error, 2 when one cannot be read.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "check [--jobs N] FILE...";

int Check(const ParsedArgs& args)
{
    unsigned jobs = 1;
    if (!ParseFiles(args, "check", jobs)) return UsageError(kUsage);
    return RunFiles(args.operands, jobs, false, [](const std::string& path, FileOutput& out) {
        const auto loaded = LoadSongFile(path, out);
        return loaded ? loaded->exitCode : kExitUsage;
    });
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "check",
    .usage = kUsage,
    .summary = "load files and report their structural errors",
    .purpose = "Loads each FILE as the program's File Open does and reports the load's message\n"
               "(the one the window's error box shows), after the file's name, on standard\n"
               "error: \"song.mid: <message>\". Nothing is printed for a file that loads whole.\n"
               "FILE \"-\" is standard input.\n",
    .options = {kJobsOption},
    .run = Check,
    .exits = "  0  every file loaded whole\n"
             "  1  a file has a structural error\n"
             "  2  a usage error, a file that cannot be read, or not enough memory\n"
             "  (with several files, the worst of them)\n",
});

}  // namespace korvanel::cli
