// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a song file into a song: the one place that owns reading the file's bytes, the
// rule for giving them back while the song is read, and the read again that rule can need.
// Used by the window's open and by every korvanel-cli command that takes a MIDI file.
//
// Error policy: a file that cannot be read gives nothing, with one sentence in error (as
// file_io.h words it); a structural error is the outcome's code, with the song holding
// what was read (smf.h). std::bad_alloc passes to the caller. Plain C++, no toolkit.
#include <cstddef>
#include <optional>
#include <string>

#include "document/smf.h"
#include "document/song.h"

namespace korvanel {

struct SongFileOptions {
    // Read from this open stream (standard input, say) instead of the path, up to
    // kSongStreamLimit bytes; streamName is what messages call it.
    int streamFd = -1;
    std::string streamName;
};

struct SongFileRead {
    LoadOutcome outcome;
    size_t fileSize = 0;  // the bytes read (of the last read, when the file was read again)
};

// Reads path (or the options' stream) into song, which should be empty. The file's bytes
// are freed on return; they go already while the song is read, as far as the read has
// passed them. A stream cannot be read again, so there only bytes that no step of the
// read comes back to go; a file can, for the rare one whose read then needs bytes that
// went: it is read afresh into an emptied song.
std::optional<SongFileRead> LoadSongFile(const std::string& path, CSong& song, std::string& error,
                                         const SongFileOptions& options = {});

}  // namespace korvanel
