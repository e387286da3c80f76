// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail listing of a song: the header lines, then for each track its heading line
// and one line per event, in the order the song holds them. Each line is the CP932
// bytes the list shows and the log file holds.
//
// Plain C++ (no toolkit): the dialog, the command line and the tests share it.
// Error policy: building a listing never fails; an event that holds fewer data bytes
// than its line shows gets "??" for each missing byte. Only std::bad_alloc can escape.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "document/song.h"
#include "sarbelin/listing_lines.h"

namespace korvanel {


// The listing of song, whose file is path (UTF-8; listed with its control characters
// escaped as messages escape them, shown_name.h, an empty one as empty; characters CP932
// lacks become "?"). The events' own texts are listed as they are.
Listing BuildListing(const std::string& path, const CSong& song);

// The same listing built a chunk at a time, for output that need not hold it whole
// (korvanel-cli): sink gets each chunk of whole lines in order (a Listing of its own,
// valid only during the call) and returns false to stop. Returns false when it did.
bool StreamListing(const std::string& path, const CSong& song, const ListingSink& sink);

// The one line of a single event (CP932, no CR LF).
std::string EventLine(const CMIDIEvent& event);

}  // namespace korvanel
