// korvanel-cli list [--cp932] FILE: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Exit 0, 1 after a structural error (what loaded is still listed), 2 on a usage or
// I/O error.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "sarbelin/cp932.h"
#include "sarbelin/listing.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] FILE";

bool Write(const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

// Each chunk of the listing as it is made: the whole listing is never held.
bool WriteChunk(const Listing& chunk, bool cp932, std::string& utf8)
{
    if (cp932) {
        const auto bytes = chunk.LogBytes();
        return Write(bytes.data(), bytes.size());
    }
    utf8.clear();
    for (size_t i = 0; i < chunk.LineCount(); ++i) {
        AppendCp932AsUtf8(chunk.Line(i), utf8);
        utf8.push_back('\n');
    }
    return Write(utf8.data(), utf8.size());
}

int List(const ParsedArgs& args)
{
    const bool cp932 = args.Has("cp932");
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];

    const auto loaded = LoadSongFile(path);
    if (!loaded) return kExitUsage;
    std::string utf8;
    bool written = false;
    try {
        written = StreamListing(path, loaded->song,
                                [&](const Listing& chunk) { return WriteChunk(chunk, cp932, utf8); });
    } catch (const std::exception& e) {  // no memory, or no CP932 converter
        std::fprintf(stderr, "korvanel-cli: the listing could not be made: %s\n", e.what());
        return kExitUsage;
    }
    if (!written || std::fflush(stdout) != 0) {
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
