// korvanel-cli check FILE: loads the file as the program would and reports the load's
// message through ShowError (standard error here). Exit 0 when the whole file loaded,
// 1 on a structural error, 2 when the file cannot be read.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"
#include "document/smf.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "check FILE";

int CheckFile(const std::vector<std::string>& args)
{
    if (args.size() != 1) return UsageError(kUsage);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(args[0], bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    CSong song;
    return LoadSong(bytes, song).code == kLoadHeaderOk ? kExitOk : kExitStructure;
}

// A song too large for the memory there is ends the command with a message, not a crash.
int Check(const std::vector<std::string>& args)
{
    try {
        return CheckFile(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvanel-cli: there is not enough memory for this song.\n");
        return kExitUsage;
    }
}

}  // namespace

KORVANEL_CLI_COMMAND("check", kUsage, Check);

}  // namespace korvanel::cli
