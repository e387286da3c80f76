// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing log "SMF.log": every line's CP932 bytes followed by CR LF, nothing else.
// Shared by the dialog's "Log" button and korvanel-cli log.
//
// Error policy: returns false with one sentence in plain words (file_io.h); the file is
// written to a temporary file and renamed into place, so a failed write leaves the
// previous log exactly as it was, and a log the user may not write is not replaced.
#include <string>

#include "sarbelin/listing.h"

namespace korvanel {

// The log's name: relative, so it lies in the process's current folder.
inline constexpr const char* kListingLogName = "SMF.log";

bool WriteListingLog(const Listing& listing, const std::string& path, std::string& error);

}  // namespace korvanel
