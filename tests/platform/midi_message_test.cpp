// SPDX-License-Identifier: GPL-3.0-or-later
// What an input device passes on, and how messages are packed.
#include "platform/midi_message.h"

#include <gtest/gtest.h>

#include <vector>

using korvanel::midi::PackInputMessage;

TEST(MidiInputFilter, PassesShortMessagesAndDropsTheRestOnPurpose)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<uint32_t> packed;
    } cases[] = {
        {{0x90, 0x3C, 0x64}, 0x643C90},  // note on
        {{0x80, 0x3C, 0x00}, 0x003C80},
        {{0xC2, 0x05}, 0x05C2},  // program change: one data byte
        {{0xD0, 0x40}, 0x40D0},
        {{0xE0, 0x00, 0x40}, 0x4000E0},
        {{0xF2, 0x10, 0x20}, 0x2010F2},  // song position
        {{0xF3, 0x02}, 0x02F3},          // song select
        {{0xF6}, 0xF6},                  // tune request
        {{0xFA}, 0xFA},                  // start, continue, stop, reset pass
        {{0xFB}, 0xFB},
        {{0xFC}, 0xFC},
        {{0xFF}, 0xFF},
        // Dropped: sysex (no long buffers), timing clock and MTC quarter frames
        // (dozens a second), active sensing.
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, std::nullopt},
        {{0xF0, 0x43, 0xF7}, std::nullopt},
        {{0xF8}, std::nullopt},
        {{0xF1, 0x12}, std::nullopt},
        {{0xFE}, std::nullopt},
        // Malformed: wrong length, data byte first, status byte as data.
        {{0x90, 0x3C}, std::nullopt},
        {{0xC0, 0x05, 0x06}, std::nullopt},
        {{0x3C, 0x64}, std::nullopt},
        {{0x90, 0x3C, 0x90}, std::nullopt},
        {{}, std::nullopt},
        {{0xF4}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackInputMessage(c.bytes.data(), c.bytes.size()), c.packed)
            << "first byte " << (c.bytes.empty() ? -1 : int(c.bytes[0]));
    }
}

TEST(MidiMessage, UnpackGivesTheMessageLength)
{
    uint8_t bytes[3];
    EXPECT_EQ(korvanel::midi::UnpackShortMessage(0x643C90, bytes), 3u);
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 0x3C);
    EXPECT_EQ(bytes[2], 0x64);
    EXPECT_EQ(korvanel::midi::UnpackShortMessage(0x05C2, bytes), 2u);
    EXPECT_EQ(korvanel::midi::UnpackShortMessage(0xFC, bytes), 1u);
    EXPECT_EQ(korvanel::midi::UnpackShortMessage(0x3C, bytes), 0u);  // no status byte
    EXPECT_EQ(korvanel::midi::UnpackShortMessage(0xF0, bytes), 0u);  // sysex is no short message
}
