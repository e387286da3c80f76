// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MIDI message rules shared by the device layer and the players: message lengths, what
// an input passes on, packing. Plain C++ (no RtMidi, no wx).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvanel::midi {

// Bytes of a whole short message that starts with status (status byte included), or 0
// for a status that starts no short message (system exclusive, its end, undefined
// codes, or a data byte).
size_t ShortMessageLength(uint8_t status);

// What an input device passes on (see platform/midi.h): the packed short message, or
// nothing for system exclusive, timing clock, MTC quarter frame, active sensing,
// malformed or incomplete messages.
std::optional<uint32_t> PackInputMessage(const uint8_t* data, size_t size);

constexpr uint32_t PackShortMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t{status} | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

// Unpacks msg into bytes (room for three) and returns how many of them belong to the
// message (0 when the status byte starts no short message).
size_t UnpackShortMessage(uint32_t msg, uint8_t* bytes);

}  // namespace korvanel::midi
