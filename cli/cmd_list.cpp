// korvanel-cli list [--cp932] FILE: the detail listing, a line per entry. As UTF-8 with
// LF by default; with --cp932 exactly the bytes that "SMF.log" would hold (CP932, CR LF).
// Exit 0, 1 after a structural error (what loaded is still listed), 2 on a usage or
// I/O error.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/listing_source.h"
#include "sarbelin/cp932.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "list [--cp932] FILE";

bool Write(const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

bool WriteUtf8(const Listing& listing)
{
    constexpr size_t kChunk = 1 << 20;  // convert and write a megabyte at a time
    std::string out;
    out.reserve(kChunk + 4096);
    for (size_t i = 0; i < listing.LineCount(); ++i) {
        AppendCp932AsUtf8(listing.Line(i), out);
        out.push_back('\n');
        if (out.size() >= kChunk) {
            if (!Write(out.data(), out.size())) return false;
            out.clear();
        }
    }
    return Write(out.data(), out.size());
}

int List(const std::vector<std::string>& args)
{
    bool cp932 = false;
    std::string path;
    for (const std::string& arg : args) {
        if (arg == "--cp932" && !cp932) {
            cp932 = true;
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {  // "./-x.mid" names a file "-x.mid"
            path = arg;
        } else {
            return UsageError(kUsage);
        }
    }
    if (path.empty()) return UsageError(kUsage);

    const auto loaded = LoadListing(path);
    if (!loaded) return kExitUsage;
    const auto bytes = loaded->listing.LogBytes();
    const bool written = cp932 ? Write(bytes.data(), bytes.size()) : WriteUtf8(loaded->listing);
    if (!written || std::fflush(stdout) != 0) {
        std::perror("korvanel-cli: cannot write the listing");
        return kExitUsage;
    }
    return loaded->exitCode;
}

}  // namespace

KORVANEL_CLI_COMMAND("list", kUsage, List);

}  // namespace korvanel::cli
