// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing of a file made while its bytes are read, for output that need not hold
// the song (korvanel-cli list and log): the same lines, chunk by chunk, as StreamListing
// of the song the reader makes of those bytes, but only a few thousand events are held at
// a time. A first pass over the bytes finds what the header lines need (how many tracks
// the reader keeps: a track that fails is dropped whole); the second lists the tracks
// kept. Plain C++ (no toolkit).
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "document/smf.h"
#include "sarbelin/listing.h"

namespace korvanel {

// Lists the file whose bytes are bytes and whose name is path (as StreamListing takes
// it) to sink. read is told the load's outcome (as ReadSong gives it) once it is known,
// before the first line goes to sink. False when the sink asked to stop. Only
// std::bad_alloc can escape. threads is the most the listing runs on, the caller's among
// them (0: as many as help, up to the processors): a caller that lists several files at
// once gives each its share, so that the threads are not many times the processors.
bool StreamListingOfBytes(const std::string& path, std::span<const uint8_t> bytes, const ListingSink& sink,
                          const std::function<void(const LoadOutcome&)>& read, unsigned threads = 0);

}  // namespace korvanel
