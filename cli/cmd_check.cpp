// korvanel-cli check FILE: loads the file as the program would and reports the load's
// message through ShowError (standard error here). Exit 0 when the whole file loaded,
// 1 on a structural error, 2 when the file cannot be read.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "check FILE";

int Check(const ParsedArgs& args)
{
    if (args.operands.size() != 1) return UsageError(kUsage);
    const auto loaded = LoadSongFile(args.operands[0]);
    return loaded ? loaded->exitCode : kExitUsage;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "check",
    .usage = kUsage,
    .summary = "load a file and report its structural error",
    .purpose = "Loads FILE as the program's File Open does and reports the load's message\n"
               "(the one the window's error box shows) on standard error.\n",
    .options = {},
    .run = Check,
});

}  // namespace korvanel::cli
