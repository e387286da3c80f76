// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line of one event, written at a cursor: the line makers of the listing.
#include <cstddef>

#include "document/song.h"
#include "sarbelin/listing_texts.h"

namespace korvanel {

// A line of meta data bytes stops growing once it is longer than this many bytes.
inline constexpr size_t kMetaLineLimit = 256;
// The most bytes an event's line can take: a cut meta data line, the longest, ends
// after at most kMetaLineLimit + 3 bytes and its "...".
inline constexpr size_t kMaxEventLineBytes = kMetaLineLimit + 3 + 3;

// Writes event's line (no CR LF) at p, which has room for kMaxEventLineBytes, and
// returns the end of what it wrote. Picks the line maker by the status byte: 0xFF meta,
// 0xF0 to 0xFE system, anything below a channel line.
char* WriteEventLine(char* p, const CMIDIEvent& event, const ListingTexts& texts);

}  // namespace korvanel
