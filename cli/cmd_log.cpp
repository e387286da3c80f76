// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli log FILE: writes the detail listing of FILE to "SMF.log" in the current
// folder, as the dialog's "Log" button does (replaced atomically; a read-only log is
// not replaced). Exit 0, 1 after a structural error (what loaded is still written), 2
// when FILE cannot be read or the log cannot be written (the previous log left as it was).
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "document/load_code.h"
#include "sarbelin/listing_log.h"
#include "sarbelin/listing_stream.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "log FILE";

// The log is made chunk by chunk from the file's bytes and written as it is made:
// neither the song nor the whole listing is ever held.
int Log(const ParsedArgs& args)
{
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    int exitCode = kExitOk;
    // Told before the first line, so the load's message comes before any of the log's.
    const auto read = [&](const LoadOutcome& outcome) {
        if (outcome.code == kLoadHeaderOk) return;
        exitCode = kExitStructure;
        const std::string message = MessageName(path) + ": " + LoadCodeMessage(outcome.code) + "\n";
        std::fwrite(message.data(), 1, message.size(), stderr);
    };
    try {
        ListingLogWriter log(kListingLogName);
        StreamListingOfBytes(
            WindowName(path), bytes, [&log](const Listing& chunk) { return log.Add(chunk); }, read);
        // The listing stops early only when the log failed, and Finish then says why.
        if (log.Finish(error)) return exitCode;
    } catch (const std::bad_alloc&) {
        throw;                           // said as for every command that runs out of memory (main.cpp)
    } catch (const std::exception& e) {  // no CP932 converter
        error = std::string("the listing could not be made: ") + e.what();
    }
    std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
    return kExitUsage;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "log",
    .usage = kUsage,
    .summary = "write the detail listing to SMF.log",
    .purpose = "Writes the detail listing of FILE to \"SMF.log\" in the current folder, as the\n"
               "detail dialog's \"Log\" button does (CP932, CR LF; replaced only when complete,\n"
               "a read-only log is left alone). FILE \"-\" is standard input.\n",
    .options = {},
    .run = Log,
});

}  // namespace korvanel::cli
