// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing log "SMF.log": every line's CP932 bytes followed by CR LF, nothing else.
// Shared by the dialog's "Log" button and korvanel-cli log. Written a chunk at a time as
// the listing is made, so the whole listing is never held. One thread at a time.
//
// Error policy: returns false with one sentence in plain words (file_io.h); the file is
// written beside the target and put in its place only when complete, so a failed write
// leaves the previous log exactly as it was and nothing else behind, and a log the user
// may not write is not replaced. std::bad_alloc from making the listing passes to the
// caller, the previous log left as it was.
#include <string>
#include <utility>

#include "document/file_io.h"
#include "document/song.h"
#include "sarbelin/listing.h"

namespace korvanel {

// The log's name: relative, so it lies in the process's current folder.
inline constexpr const char* kListingLogName = "SMF.log";

// The log fed with the chunks of a streamed listing (Add is the ListingSink): path is
// opened at the first chunk, after whatever the listing does before its first line, and
// replaced at Finish. After a failure Add returns false and Finish fails with the error.
class ListingLogWriter {
public:
    explicit ListingLogWriter(std::string path) : m_path(std::move(path)) {}
    bool Add(const Listing& chunk);
    // After the last chunk: puts the log in place. False with error.
    bool Finish(std::string& error);

private:
    bool OpenOnce();

    std::string m_path;
    AtomicFileWriter m_file;
    bool m_opened = false;
    std::string m_error;
};

// listing, already made whole, written to path.
bool WriteListingLog(const Listing& listing, const std::string& path, std::string& error);

// The listing of song (StreamListing, the file named name) written to path as it is made.
bool WriteListingLog(const std::string& name, const CSong& song, const std::string& path, std::string& error);

}  // namespace korvanel
