// korvanel-cli resave IN OUT: loads IN and, when the whole file loaded, writes the song
// to OUT with the document's writer, atomically. After a structural error nothing is
// written (exit 1); a file that cannot be read or written gives exit 2.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"
#include "document/smf.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "resave IN OUT";

int ResaveFile(const std::vector<std::string>& args)
{
    if (args.size() != 2) return UsageError(kUsage);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(args[0], bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    CSong song;
    if (LoadSong(bytes, song).code != kLoadHeaderOk) {
        std::fprintf(stderr, "korvanel-cli: %s was not written.\n", args[1].c_str());
        return kExitStructure;
    }
    bytes = {};  // the song holds everything now; keep the peak low
    if (!WriteFileAtomic(args[1], WriteSong(song), error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// A song too large for the memory there is ends the command with a message, not a crash.
int Resave(const std::vector<std::string>& args)
{
    try {
        return ResaveFile(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korvanel-cli: there is not enough memory for this song.\n");
        return kExitUsage;
    }
}

}  // namespace

KORVANEL_CLI_COMMAND("resave", kUsage, Resave);

}  // namespace korvanel::cli
