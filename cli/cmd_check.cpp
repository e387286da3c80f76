// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli check FILE...: loads each file as the program would and reports a load's
// message, after the file's name, on standard error. Exit 0 when every file loaded
// whole, 1 when one has a structural error, 2 when one cannot be read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "cli/thread_bytes.h"
#include "document/load_code.h"
#include "document/smf.h"
#include "document/smf_check.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "check [--jobs N] FILE...";

// Files from this size are loaded into a song, as File Open loads them: the song takes
// some eight times the file's bytes, which may be more memory than there is, and the
// check then says so as the window would. A smaller file's song takes a few MiB at most,
// so its code comes from the reader's steps with nothing stored (smf_check.h): the same
// code, at a fraction of the cost. Each thread reads into a buffer of its own,
// kept from file to file below this size, so small files make no allocation each.
constexpr size_t kLoadedFrom = size_t(1) << 20;

int CheckOne(const std::string& path, FileOutput& out)
{
    ThreadBytes buffer(kLoadedFrom - 1);
    std::vector<uint8_t>& bytes = buffer.Bytes();
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        out.Err("korvanel-cli: " + error + "\n");
        return kExitUsage;
    }
    LoadOutcome outcome;
    if (bytes.size() < kLoadedFrom) {
        outcome = CheckSong(bytes);
    } else if (CSong song; path == "-") {  // std::bad_alloc: RunFiles says it
        outcome = ReadSongDroppingBytes(bytes, song);
    } else if (const std::optional<LoadOutcome> ahead = ReadSongDroppingBytesAhead(bytes, song)) {
        outcome = *ahead;
    } else {
        // As File Open: bytes the read needs again went already, so the file is read afresh.
        song = CSong{};
        if (!ReadInputBytes(path, bytes, error)) {
            out.Err("korvanel-cli: " + error + "\n");
            return kExitUsage;
        }
        outcome = ReadSongDroppingBytes(bytes, song);
    }
    if (outcome.code == kLoadHeaderOk) return kExitOk;
    out.Err(MessageName(path) + ": " + LoadCodeMessage(outcome.code) + "\n");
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
