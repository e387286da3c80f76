// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads FILE and loads it as a song, as the program's File Open does: every command of
// korvanel-cli that takes a MIDI file starts here. A FILE of "-" is standard input; an
// output of "-" is standard output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/smf.h"
#include "document/song.h"

namespace korvanel::cli {

class FileOutput;

struct LoadedSong {
    CSong song;
    LoadOutcome outcome;
    size_t fileSize = 0;
    int exitCode = 0;  // kExitOk, or kExitStructure when the load stopped early
};

// The name of path in listings: "(standard input)" for "-".
std::string DisplayName(const std::string& path);
// The name of path in the log and the picture: the full path the window gives the file
// (document/full_path.h), "(standard input)" for "-".
std::string WindowName(const std::string& path);
// DisplayName for messages on standard error: control characters escaped (shown_name.h).
std::string MessageName(const std::string& path);

// The whole file at path (only when it is a regular file, so a FIFO or a device is
// refused at once), or standard input for "-" (at most kSongStreamLimit bytes, the
// "MThd" mark checked first); false with one sentence in error.
bool ReadInputBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes bytes to standard output for "-" (refused when it is a terminal and text is
// false), else replaces the file at path atomically; false with one sentence in error.
bool WriteOutputBytes(const std::string& path, std::span<const uint8_t> bytes, bool text, std::string& error);

// Reads and loads path. A structural error is reported with the file's name before the
// load's message ("song.mid: <message>") on standard error (or out), and the song holds
// what was loaded. Returns nothing when the file cannot be read ("korvanel-cli: <reason>").
// std::bad_alloc passes to the caller.
std::optional<LoadedSong> LoadSongFile(const std::string& path);
std::optional<LoadedSong> LoadSongFile(const std::string& path, FileOutput& out);

}  // namespace korvanel::cli
