#include "cli/song_file.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cli/command.h"
#include "document/file_io.h"

namespace korvanel::cli {

std::optional<LoadedSong> LoadSongFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // "-" is standard input, read no further than kSongStreamLimit; a name is read only
    // when it is a regular file, so a FIFO or a device is refused at once.
    const bool read = path == "-" ? ReadSongStream(STDIN_FILENO, "standard input", bytes, error)
                                  : ReadSongFileBytes(path, bytes, error);
    if (!read) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return std::nullopt;
    }
    // The file's bytes are freed on return: the song holds everything then.
    std::optional<LoadedSong> out(std::in_place);
    out->fileSize = bytes.size();
    out->outcome = LoadSong(bytes, out->song);
    if (out->outcome.code != kLoadHeaderOk) out->exitCode = kExitStructure;
    return out;
}

}  // namespace korvanel::cli
