// korvanel-cli list [--cp932] FILE: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Exit 0, 1 after a structural error (what loaded is still listed), 2 on a usage or
// I/O error.
#include <cstdio>
#include <exception>
#include <memory>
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

// A buffer for a chunk's UTF-8, kept for the next chunk and never zero-filled.
struct Utf8Buffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// Each chunk of the listing as it is made: the whole listing is never held.
bool WriteChunk(const Listing& chunk, bool cp932, Utf8Buffer& utf8)
{
    const auto bytes = chunk.LogBytes();
    if (cp932) return Write(bytes.data(), bytes.size());
    // At most 3 UTF-8 bytes for each CP932 byte; LF for CR LF.
    if (utf8.size < 3 * bytes.size() + 1) {
        utf8.size = 3 * bytes.size() + 1;
        utf8.bytes = std::make_unique_for_overwrite<char[]>(utf8.size);
    }
    char* p = utf8.bytes.get();
    for (size_t i = 0; i < chunk.LineCount(); ++i) {
        p = PutCp932AsUtf8(chunk.Line(i), p);
        *p++ = '\n';
    }
    return Write(utf8.bytes.get(), size_t(p - utf8.bytes.get()));
}

int List(const ParsedArgs& args)
{
    const bool cp932 = args.Has("cp932");
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];

    const auto loaded = LoadSongFile(path);
    if (!loaded) return kExitUsage;
    Utf8Buffer utf8;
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
