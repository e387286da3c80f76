// korvanel-cli list [--cp932] FILE...: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Several files: each listing under "==> NAME <==". Exit 0, 1 after a structural error
// (what loaded is still listed), 2 on a usage or I/O error (the worst of the files).
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "cli/song_file.h"
#include "sarbelin/cp932.h"
#include "sarbelin/listing.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] [--jobs N] FILE...";

// A buffer for a chunk's UTF-8, kept for the next chunk and never zero-filled.
struct Utf8Buffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// Each chunk of the listing as it is made: the whole listing is never held.
bool WriteChunk(const Listing& chunk, bool cp932, Utf8Buffer& utf8, FileOutput& out)
{
    const auto bytes = chunk.LogBytes();
    if (cp932) return out.Out(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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
    return out.Out(std::string_view(utf8.bytes.get(), size_t(p - utf8.bytes.get())));
}

int ListOne(const std::string& path, bool cp932, FileOutput& out)
{
    const auto loaded = LoadSongFile(path, out);
    if (!loaded) return kExitUsage;
    Utf8Buffer utf8;
    bool written = false;
    try {
        written = StreamListing(DisplayName(path), loaded->song,
                                [&](const Listing& chunk) { return WriteChunk(chunk, cp932, utf8, out); });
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
    if (!ParseJobs(args, "list", jobs)) return UsageError(kUsage);
    if (args.operands.empty()) return UsageError(kUsage);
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
