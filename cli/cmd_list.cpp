// korvanel-cli list [--cp932] FILE: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Exit 0, 1 after a structural error (what loaded is still listed), 2 on a usage or
// I/O error.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "cli/utf8_listing_writer.h"
#include "sarbelin/listing.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] FILE";

bool Write(const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

int List(const ParsedArgs& args)
{
    const bool cp932 = args.Has("cp932");
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];

    const auto loaded = LoadSongFile(path);
    if (!loaded) return kExitUsage;
    bool written = false;
    int error = 0;
    try {
        if (cp932) {
            written = StreamListing(path, loaded->song, [](const Listing& chunk) {
                const auto bytes = chunk.LogBytes();
                return Write(bytes.data(), bytes.size());
            });
            error = errno;
        } else {
            Utf8ListingWriter utf8(stdout);
            written = StreamListing(path, loaded->song, [&](const Listing& chunk) { return utf8.Add(chunk); });
            written = utf8.Finish() && written;
            error = utf8.Error();
        }
    } catch (const std::exception& e) {  // no memory, or no CP932 converter
        std::fprintf(stderr, "korvanel-cli: the listing could not be made: %s\n", e.what());
        return kExitUsage;
    }
    if (written && std::fflush(stdout) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        errno = error;
        std::perror("korvanel-cli: cannot write the listing");
        return kExitUsage;
    }
    return loaded->exitCode;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "list",
    .usage = kUsage,
    .summary = "print the detail listing",
    .purpose = "Prints the detail listing of FILE, a line per entry (header, then each track and\n"
               "event), as UTF-8 with LF; what loaded is listed even after a structural error.\n",
    .options = {{"cp932", nullptr, "exactly the bytes \"SMF.log\" would hold (CP932, CR LF)"}},
    .run = List,
});

}  // namespace korvanel::cli
