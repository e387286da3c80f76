// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli csv FILE...: the events as comma-separated records, byte for byte as the
// midicsv tool writes them (summary/smf_csv.h). Exit 0, 1 after a structural error (the
// records up to it are written), 2 on a usage or I/O error; the worst of the files.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "document/smf.h"
#include "summary/smf_csv.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "csv [--jobs N] FILE...";

int CsvOne(const std::string& path, FileOutput& out)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        out.Err("korvanel-cli: " + error + "\n");
        return kExitUsage;
    }
    out.Holding(bytes.size());
    const CsvOutcome outcome = WriteSmfCsv(bytes, [&](std::string_view text) { return out.Out(text); });
    if (outcome.sinkStopped) return kExitUsage;  // standard output failed: RunFiles says so
    if (outcome.code != kLoadHeaderOk) {
        out.Err(MessageName(path) + ": " + LoadCodeMessage(outcome.code) + "\n");
        return kExitStructure;
    }
    return kExitOk;
}

int Csv(const ParsedArgs& args)
{
    unsigned jobs = 1;
    if (!ParseFiles(args, "csv", jobs)) return UsageError(kUsage);
    return RunFiles(args.operands, jobs, true, CsvOne);
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "csv",
    .usage = kUsage,
    .summary = "print the events as midicsv's CSV",
    .purpose = "Prints the events of FILE as comma-separated records, exactly as midicsv(1)\n"
               "writes them (the format of midicsv(5)), for every file it reads without an\n"
               "error, damaged ones included: Header, then each track from Start_track with\n"
               "absolute times in ticks, then End_of_file. The file is walked by that tool's\n"
               "rules: a track is a block of its declared length, read to its end-of-track\n"
               "event or as far as the tool counts its bytes (zeros past its end, and no\n"
               "End_track without an end-of-track event); a status byte F1 to FE stands alone\n"
               "as Unknown_event. A file with a foreign chunk, which midicsv refuses, is written\n"
               "with the chunk skipped. Where the file's data ends inside a track, or after\n"
               "another structural error, the records up to it are printed and the load's\n"
               "message follows the file's name on standard error. With several files, each\n"
               "follows a line \"==> FILE <==\". FILE \"-\" is standard input.\n",
    .options = {kJobsOption},
    .run = Csv,
});

}  // namespace korvanel::cli
