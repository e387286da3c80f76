// SPDX-License-Identifier: GPL-3.0-or-later
// The computer keyboard's two rows of piano keys, the auto-repeat, the octave keys.
#include "tomvalek/key_map.h"

#include <gtest/gtest.h>

// Checks how ComputerKeys turns keys into notes: the fixed offset of each key, the pairing of
// presses with releases, and the limits of the base note. A pressed key sounds the base plus its
// offset, and the base starts at 48.
TEST(ComputerKeys, TwoRowsFromCAsVirtualKeyboardsHaveThem)
{
    struct Case {
        char key;
        int offset;
    };
    const Case rows[] = {
        {'Z', 0},  {'S', 1},  {'X', 2},  {'D', 3},  {'C', 4},  {'V', 5},  {'G', 6},  {'B', 7},  {'H', 8},  {'N', 9},
        {'J', 10}, {'M', 11}, {'Q', 12}, {'2', 13}, {'W', 14}, {'3', 15}, {'E', 16}, {'R', 17}, {'5', 18}, {'T', 19},
        {'6', 20}, {'Y', 21}, {'7', 22}, {'U', 23}, {'I', 24}, {'9', 25}, {'O', 26}, {'0', 27}, {'P', 28},
    };
    for (const Case& c : rows) EXPECT_EQ(ComputerKeys::Offset(c.key), c.offset) << c.key;
    // Letters count in upper case only, and codes that are no mapped key, negative ones included,
    // give no offset.
    for (int key : std::initializer_list<int>{'A', 'F', 'K', 'L', '1', '4', '8', 'z', ' ', 0, -1, 300, 0x13A})
        EXPECT_EQ(ComputerKeys::Offset(key), std::nullopt) << key;
    // Q is middle C at the start; Z the C below it.
    ComputerKeys keys;
    // 48 + 12 for Q, 48 + 0 for Z, 48 + 28 for P.
    EXPECT_EQ(keys.Press('Q'), 60);
    EXPECT_EQ(keys.Press('Z'), 48);
    EXPECT_EQ(keys.Press('P'), 76);
}

TEST(ComputerKeys, AutoRepeatPlaysNothingAndTheReleaseEndsTheNoteItStarted)
{
    ComputerKeys keys;
    EXPECT_EQ(keys.Press('E'), 64);
    EXPECT_EQ(keys.Press('E'), std::nullopt) << "the key's repeat";
    EXPECT_EQ(keys.Press('A'), std::nullopt);
    EXPECT_TRUE(keys.OctaveUp());
    EXPECT_EQ(keys.Press('X'), 62) << "D an octave up";
    // E started at 48 + 16 = 64 before the base moved to 60, while X came after it: 60 + 2 = 62.
    EXPECT_EQ(keys.Release('E'), 64) << "the note it started, not the octave's";
    EXPECT_EQ(keys.Release('E'), std::nullopt);
    EXPECT_EQ(keys.Release('A'), std::nullopt);
    EXPECT_EQ(keys.Press('E'), 76);
    // X is still held at 62 and E was pressed again at 60 + 16 = 76.
    EXPECT_EQ(keys.ReleaseAll(), (std::vector<int>{62, 76}));
    EXPECT_EQ(keys.Release('X'), std::nullopt);
}

TEST(ComputerKeys, OctavesStayWithinTheNotesThereAre)
{
    ComputerKeys keys;
    int downs = 0;
    while (keys.OctaveDown()) ++downs;
    // Four steps of 12 lead from 48 down to 0.
    EXPECT_EQ(downs, 4);
    EXPECT_EQ(keys.Base(), 0);
    EXPECT_EQ(keys.Press('Z'), 0);
    int ups = 0;
    while (keys.OctaveUp()) ++ups;
    // Eight steps lead from 0 to 96, where P reaches 124; another octave would put it at 136,
    // beyond MIDI's 127.
    EXPECT_EQ(ups, 8);
    EXPECT_EQ(keys.Base(), 96);
    EXPECT_EQ(keys.Press('I'), 120);
    EXPECT_EQ(keys.Press('P'), 124);
    // 61 is rounded down to the C at 60, and 200 is held at the highest base.
    keys.SetBase(61);
    EXPECT_EQ(keys.Base(), 60) << "a C";
    keys.SetBase(200);
    EXPECT_EQ(keys.Base(), 96);
}
