// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli list [--cp932] FILE...: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 the bytes "SMF.log" would hold (CP932, CR LF), but for the
// file's name, which the listing gives as typed where log gives its full path.
// Several files: each listing under "==> NAME <==". Exit 0, 1 after a structural error
// (what loaded is still listed), 2 on a usage or I/O error (the worst of the files).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "cli/utf8_listing_writer.h"
#include "sarbelin/listing.h"
#include "sarbelin/listing_stream.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] [--jobs N] FILE...";

// Each chunk of the listing goes out as it is made from the file's bytes: neither the
// song nor the whole listing is ever held.
// threads: the most one file's listing runs on (file_batch.h's share).
int ListOne(const std::string& path, bool cp932, unsigned threads, FileOutput& out)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        out.Err("korvanel-cli: " + error + "\n");
        return kExitUsage;
    }
    out.Holding(bytes.size());
    int exitCode = kExitOk;
    const auto read = [&](const LoadOutcome& outcome) {
        if (outcome.code == kLoadHeaderOk) return;
        exitCode = kExitStructure;
        out.Err(MessageName(path) + ": " + LoadCodeMessage(outcome.code) + "\n");
    };
    bool written = false;
    if (cp932) {
        written = StreamListingOfBytes(
            DisplayName(path), bytes,
            [&](const Listing& chunk) {
                const auto log = chunk.LogBytes();
                return out.Out(std::string_view(reinterpret_cast<const char*>(log.data()), log.size()));
            },
            read, threads);
    } else {
        Utf8ListingWriter utf8(out);
        written = StreamListingOfBytes(
            DisplayName(path), bytes, [&](const Listing& chunk) { return utf8.Add(chunk); }, read, threads);
        written = utf8.Finish() && written;
    }
    if (!written) return kExitUsage;  // standard output failed: RunFiles says so
    return exitCode;
}

int List(const ParsedArgs& args)
{
    const bool cp932 = args.Has("cp932");
    unsigned jobs = 1;
    if (!ParseFiles(args, "list", jobs)) return UsageError(kUsage);
    const unsigned threads = ThreadsPerFile(jobs, args.operands.size());
    return RunFiles(args.operands, jobs, true, [cp932, threads](const std::string& path, FileOutput& out) {
        return ListOne(path, cp932, threads, out);
    });
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "list",
    .usage = kUsage,
    .summary = "print the detail listing of files",
    .purpose = "Prints the detail listing of FILE, a line per entry (header, then each track and\n"
               "event), as UTF-8 with LF; what loaded is listed even after a structural error.\n"
               "With several files, each listing follows a line \"==> FILE <==\" and ends with an\n"
               "empty line. FILE \"-\" is standard input.\n",
    .options = {{"cp932", nullptr, "the bytes \"SMF.log\" would hold (CP932, CR LF), the file named as typed"},
                kJobsOption},
    .run = List,
});

}  // namespace korvanel::cli
