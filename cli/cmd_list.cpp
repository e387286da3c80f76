// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli list [--cp932] FILE...: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Several files: each listing under "==> NAME <==". Exit 0, 1 after a structural error
// (what loaded is still listed), 2 on a usage or I/O error (the worst of the files).
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "cli/utf8_listing_writer.h"
#include "sarbelin/listing.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] [--jobs N] FILE...";

// Each chunk of the listing goes out as it is made: the whole listing is never held.
int ListOne(const std::string& path, bool cp932, FileOutput& out)
{
    const auto loaded = LoadSongFile(path, out);
    if (!loaded) return kExitUsage;
    bool written = false;
    try {
        if (cp932) {
            written = StreamListing(DisplayName(path), loaded->song, [&](const Listing& chunk) {
                const auto bytes = chunk.LogBytes();
                return out.Out(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            });
        } else {
            Utf8ListingWriter utf8(out);
            written = StreamListing(DisplayName(path), loaded->song, [&](const Listing& chunk) { return utf8.Add(chunk); });
            written = utf8.Finish() && written;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {  // no CP932 converter
        out.Err(std::string("korvanel-cli: the listing could not be made: ") + e.what() + "\n");
        return kExitUsage;
    }
    if (!written) return kExitUsage;  // standard output failed: RunFiles says so
    return loaded->exitCode;
}

int List(const ParsedArgs& args)
{
    const bool cp932 = args.Has("cp932");
    unsigned jobs = 1;
    if (!ParseFiles(args, "list", jobs)) return UsageError(kUsage);
    return RunFiles(args.operands, jobs, true,
                    [cp932](const std::string& path, FileOutput& out) { return ListOne(path, cp932, out); });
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
    .options = {{"cp932", nullptr, "exactly the bytes \"SMF.log\" would hold (CP932, CR LF)"}, kJobsOption},
    .run = List,
});

}  // namespace korvanel::cli
