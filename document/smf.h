// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard MIDI File reader and writer for the song records. Works on byte buffers;
// reading and writing files is in file_io.h.
//
// Error policy: a structural error of a file is a load code, never an exception; the
// only exception that can leave these functions is std::bad_alloc, and the reader never
// allocates more than the bytes it is given can fill. Plain C++, no toolkit.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/load_code.h"
#include "document/song.h"

namespace korvanel {

class MemoryBudget;

struct LoadOutcome {
    int code = kLoadHeaderOk;     // 0 when the whole file loaded, else the failing code
    bool headerAccepted = false;  // false: the song was left exactly as it was
};

// Reads bytes into song. A failure in the header leaves song unchanged; a failure in
// the tracks leaves the header values and the tracks read completely before it. A song
// whose events would not fit in the memory the process may still take (memory_room.h)
// ends the read with std::bad_alloc, unless a structural error comes first.
// Reports nothing itself: the caller shows LoadCodeMessage(code) through ShowError.
LoadOutcome ReadSong(std::span<const uint8_t> bytes, CSong& song);

// For tests and fuzzing: from this many bytes (1 MiB unless set) a file counts as large:
// its tracks are read side by side, and the DroppingBytes forms below give its bytes
// back as they are passed. Set it before any read starts.
void SetLargeFileBytes(size_t bytes);
size_t LargeFileBytes();

// ReadSong with its event arrays claimed of budget instead of a fresh one (tests).
LoadOutcome ReadSong(std::span<const uint8_t> bytes, CSong& song, MemoryBudget& budget);

// ReadSong for a caller that drops the bytes right after the load: while the tracks are
// read, the pages of the bytes that the read has passed for good are given back to the
// system (see passed_bytes.h), so the file and the song are not held whole at the same
// time. Same song, code and remainder as ReadSong; bytes is left partly zero.
LoadOutcome ReadSongDroppingBytes(std::span<uint8_t> bytes, CSong& song);
// The same for a caller that can read the file again: each track read side by side gives
// its bytes back as soon as its own read has passed them, before the tracks in front of
// it are known to end at their announced ends (they do in any file written whole).
// Empty when one did not and bytes after its end went already: the song is then half
// read, and the caller reads the file afresh and loads it with ReadSongDroppingBytes
// into a new song.
std::optional<LoadOutcome> ReadSongDroppingBytesAhead(std::span<uint8_t> bytes, CSong& song);

// ReadSong, then ShowError with the code's message when the load stopped: exactly one
// message for a failed load, none for a whole one. What the program and korvanel-cli use.
LoadOutcome LoadSong(std::span<const uint8_t> bytes, CSong& song);

// Encodes the whole song as a Standard MIDI File.
std::vector<uint8_t> WriteSong(const CSong& song);

}  // namespace korvanel
