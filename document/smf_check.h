// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of a load without the song: the reader's own steps over the bytes, storing
// no event. For a caller that wants only the load's code (korvanel-cli check): no event
// array is allocated or written, so a file costs its decoding and nothing more. A large
// file's tracks are looked at side by side on a few threads, as the load reads them.
// Plain C++, no toolkit; CheckSong throws nothing, CheckSongWithin only std::bad_alloc
// of its own few small blocks.
#include <cstdint>
#include <optional>
#include <span>

#include "document/memory_room.h"
#include "document/smf.h"

namespace korvanel {

// The code and headerAccepted that ReadSong(bytes, song) gives, whatever the file, when
// memory is no question.
LoadOutcome CheckSong(std::span<const uint8_t> bytes) noexcept;

// The same, and whether the load would find the memory for the song: the claims its event
// arrays would make (found by counting the events as the load would store them) are made
// of budget all at once, the most the load could hold at any moment, and what the system
// would map for them is tried (mapped and undone, nothing touched). The outcome when
// every claim is granted whole and the mapping can be had, so that the load would be
// refused nothing; empty when not (near the limit only the load itself can say whether it
// fits or ends with std::bad_alloc, so the caller loads the song). budget should be fresh
// and made with DryRun, as nothing the claims count is really mapped.
std::optional<LoadOutcome> CheckSongWithin(std::span<const uint8_t> bytes, MemoryBudget& budget);

}  // namespace korvanel
