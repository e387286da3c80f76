// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli check FILE...: gives each file the load's outcome as the program's load
// would give it, and reports a load's message, after the file's name, on standard error.
// Exit 0 when every file loaded whole, 1 when one has a structural error, 2 when one
// cannot be read or its song would not fit in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "cli/thread_bytes.h"
#include "document/load_code.h"
#include "document/memory_room.h"
#include "document/smf.h"
#include "document/smf_check.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "check [--jobs N] FILE...";

// A file's code comes from the reader's steps with nothing stored (smf_check.h): the
// load's code at a fraction of the cost. A song takes some eight times its file's bytes,
// which may be more memory than there is; from this size the check also reckons the
// memory the load's event arrays would claim, and where the load could be refused any of
// it the song is loaded, as File Open loads it, so the check says "not enough memory"
// just when the window would. (A smaller file's song takes a few MiB at most.) Each
// thread reads into a buffer of its own, kept from file to file below this size, so
// small files make no allocation each.
constexpr size_t kMemoryReckonedFrom = size_t(1) << 20;

// The load of a song the check could not vouch for; the file's bytes are still whole.
std::optional<LoadOutcome> Load(const std::string& path, std::vector<uint8_t>& bytes, FileOutput& out)
{
    CSong song;  // std::bad_alloc: RunFiles says it
    if (path == "-") return ReadSongDroppingBytes(bytes, song);
    if (const std::optional<LoadOutcome> ahead = ReadSongDroppingBytesAhead(bytes, song)) return ahead;
    // As File Open: bytes the read needs again went already, so the file is read afresh.
    song = CSong{};
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        out.Err("korvanel-cli: " + error + "\n");
        return std::nullopt;
    }
    return ReadSongDroppingBytes(bytes, song);
}

int CheckOne(const std::string& path, FileOutput& out)
{
    ThreadBytes buffer(kMemoryReckonedFrom - 1);
    std::vector<uint8_t>& bytes = buffer.Bytes();
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        out.Err("korvanel-cli: " + error + "\n");
        return kExitUsage;
    }
    std::optional<LoadOutcome> outcome;
    if (bytes.size() < kMemoryReckonedFrom) {
        outcome = CheckSong(bytes);
    } else {
        MemoryBudget budget{MemoryBudget::DryRun{}};
        outcome = CheckSongWithin(bytes, budget);
        if (!outcome) outcome = Load(path, bytes, out);
        if (!outcome) return kExitUsage;
    }
    if (outcome->code == kLoadHeaderOk) return kExitOk;
    out.Err(MessageName(path) + ": " + LoadCodeMessage(outcome->code) + "\n");
    return kExitStructure;
}

int Check(const ParsedArgs& args)
{
    unsigned jobs = 1;
    if (!ParseFiles(args, "check", jobs)) return UsageError(kUsage);
    return RunFiles(args.operands, jobs, false, CheckOne);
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
