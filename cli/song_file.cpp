#include "cli/song_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"
#include "document/report.h"

namespace korvanel::cli {

std::optional<LoadedSong> LoadSongFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return std::nullopt;
    }
    // The file's bytes are freed on return: the song holds everything then.
    std::optional<LoadedSong> out(std::in_place);
    out->fileSize = bytes.size();
    // A structural error names the file first, as compilers and other tools do.
    const ErrorReporter previous = SetErrorReporter(
        [&path](const std::string& text) { std::fprintf(stderr, "%s: %s\n", path.c_str(), text.c_str()); });
    out->outcome = LoadSong(bytes, out->song);
    SetErrorReporter(previous);
    if (out->outcome.code != kLoadHeaderOk) out->exitCode = kExitStructure;
    return out;
}

}  // namespace korvanel::cli
