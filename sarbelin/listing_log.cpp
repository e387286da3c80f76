// SPDX-License-Identifier: GPL-3.0-or-later
#include "sarbelin/listing_log.h"

#include "document/file_io.h"

namespace korvanel {

bool WriteListingLog(const Listing& listing, const std::string& path, std::string& error)
{
    // The listing's buffer already is the log: each line and its CR LF.
    return WriteFileAtomic(path, listing.LogBytes(), error);
}

}  // namespace korvanel
