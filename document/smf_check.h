// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of a load without the song: the reader's own steps over the bytes, storing
// no event. For a caller that wants only the load's code (korvanel-cli check): no event
// array is allocated or written, so a file costs its decoding and nothing more. Plain
// C++, no toolkit; nothing throws.
#include <cstdint>
#include <span>

#include "document/smf.h"

namespace korvanel {

// The code and headerAccepted that ReadSong(bytes, song) gives, whatever the file.
LoadOutcome CheckSong(std::span<const uint8_t> bytes) noexcept;

}  // namespace korvanel
