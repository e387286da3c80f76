// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/midi_message.h"

namespace korvanel::midi {

// Sorts MIDI messages by status byte and converts them to and from one 32-bit word; a single
// length table decides both what input is accepted and how many unpacked bytes count.
size_t ShortMessageLength(uint8_t status)
{
    if (status < 0x80) return 0;
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        // The channel nibble is masked off first, so 0xC5 gives 2 and 0x95 gives 3.
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;  // MTC quarter frame, song select
    case 0xF2: return 3;  // song position
    case 0xF6: return 1;  // tune request
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF: return 1;  // real time
    default: return 0;    // F0, F7, F4, F5, F9, FD
    }
}

std::optional<uint32_t> PackInputMessage(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 3) return std::nullopt;
    const uint8_t status = data[0];
    if (status == 0xF1 || status == 0xF8 || status == 0xFE) return std::nullopt;  // timing, sensing
    // Size is at least 1 here, so statuses of length 0 fail too.
    if (ShortMessageLength(status) != size) return std::nullopt;
    for (size_t i = 1; i < size; ++i)
        if (data[i] & 0x80) return std::nullopt;
    // Missing data bytes become zero: C0 05 packs to 0x0005C0.
    return PackShortMessage(status, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0);
}

size_t UnpackShortMessage(uint32_t msg, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(msg & 0xFF);
    // All three bytes are written whatever length is returned; the mask keeps data bytes below
    // 0x80.
    bytes[1] = static_cast<uint8_t>((msg >> 8) & 0x7F);
    bytes[2] = static_cast<uint8_t>((msg >> 16) & 0x7F);
    return ShortMessageLength(bytes[0]);
}

}  // namespace korvanel::midi
