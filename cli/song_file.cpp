// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/song_file.h"

#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/file_batch.h"
#include "document/file_io.h"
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
    return path == "-" ? ReadSongStream(STDIN_FILENO, "standard input", bytes, error) : ReadSongFileBytes(path, bytes, error);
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
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputBytes(path, bytes, error)) {
        report.Err("korvanel-cli: " + error + "\n");
        return std::nullopt;
    }
    // The file's bytes are freed on return: the song holds everything then. They go
    // already while the song is read, as far as the read has passed them. Standard
    // input cannot be read again, so there only bytes no step of the read comes back to
    // go; a file can, for the rare one whose read then needs bytes that went.
    std::optional<LoadedSong> out(std::in_place);
    out->fileSize = bytes.size();
    std::optional<LoadOutcome> outcome;
    if (path == "-") {
        outcome = ReadSongDroppingBytes(bytes, out->song);
    } else if (outcome = ReadSongDroppingBytesAhead(bytes, out->song); !outcome) {
        // A track did not end at its announced end, and bytes the read goes on with
        // went already: the file again, from the start, into a new song.
        out.emplace();
        std::vector<uint8_t>().swap(bytes);
        if (!ReadInputBytes(path, bytes, error)) {
            report.Err("korvanel-cli: " + error + "\n");
            return std::nullopt;
        }
        out->fileSize = bytes.size();
        outcome = ReadSongDroppingBytes(bytes, out->song);
    }
    out->outcome = *outcome;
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
