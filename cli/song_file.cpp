// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/song_file.h"

#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/file_output.h"
#include "document/file_io.h"
#include "document/load_song_file.h"
#include "document/full_path.h"
#include "document/shown_name.h"

namespace korvanel::cli {
namespace {

class StderrOutput final : public FileOutput {
public:
    bool Out(std::string_view) override { return true; }
    void Err(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
};

}  // namespace

std::string DisplayName(const std::string& path)
{
    return path == "-" ? "(standard input)" : path;
}

std::string WindowName(const std::string& path)
{
    return path == "-" ? DisplayName(path) : WindowFullPath(path);
}

std::string MessageName(const std::string& path)
{
    return ShownName(DisplayName(path));
}

bool ReadInputBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    return path == "-" ? ReadSongStream(STDIN_FILENO, "standard input", bytes, error)
                       : ReadSongFileBytes(path, bytes, error);
}

bool WriteOutputBytes(const std::string& path, std::span<const uint8_t> bytes, bool text, std::string& error)
{
    if (path != "-") return WriteFileAtomic(path, bytes, error);
    if (!text && ::isatty(STDOUT_FILENO)) {
        error = "Standard output is a terminal: redirect it to a file or a pipe.";
        return false;
    }
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
        std::fflush(stdout) != 0) {
        error = std::string("Cannot write to standard output: ") + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

std::optional<LoadedSong> LoadSongFile(const std::string& path, FileOutput& report)
{
    std::optional<LoadedSong> out(std::in_place);
    std::string error;
    SongFileOptions options;
    if (path == "-") {
        options.streamFd = STDIN_FILENO;
        options.streamName = "standard input";
    }
    const std::optional<SongFileRead> read = korvanel::LoadSongFile(path, out->song, error, options);
    if (!read) {
        report.Err("korvanel-cli: " + error + "\n");
        return std::nullopt;
    }
    out->fileSize = read->fileSize;
    out->outcome = read->outcome;
    if (out->outcome.code != kLoadHeaderOk) {
        out->exitCode = kExitStructure;
        report.Err(MessageName(path) + ": " + LoadCodeMessage(out->outcome.code) + "\n");
    }
    return out;
}

std::optional<LoadedSong> LoadSongFile(const std::string& path)
{
    StderrOutput report;
    return LoadSongFile(path, report);
}

}  // namespace korvanel::cli
