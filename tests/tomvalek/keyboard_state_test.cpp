// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_state.h"

#include <gtest/gtest.h>

#include "recording_handler.h"

using Calls = std::vector<std::string>;

// Plays notes into a KeyboardState and compares what it returns with what a RecordingHandler wrote
// down. NoteOn and NoteOff return true when the key really changes, and that change is what
// reaches the handler, so comparing the whole calls list also catches extra or misordered calls.
// The state keeps the held keys between calls; changing the handler or releasing all notes empties
// it.
TEST(KeyboardState, ReportsEachChangeOnce)
{
    RecordingHandler h;
    KeyboardState state(&h);
    EXPECT_TRUE(state.NoteOn(60, 100));
    EXPECT_FALSE(state.NoteOn(60, 90));  // already down: no second note on
    EXPECT_TRUE(state.IsDown(60));
    EXPECT_TRUE(state.NoteOff(60));
    EXPECT_FALSE(state.NoteOff(60));  // already up: no stray note off
    EXPECT_FALSE(state.NoteOff(61));
    EXPECT_EQ(h.calls, (Calls{"on 60 100", "off 60"}));
}

TEST(KeyboardState, IgnoresNotesOutsideMidiAndClampsVelocity)
{
    RecordingHandler h;
    KeyboardState state(&h);
    EXPECT_FALSE(state.NoteOn(-1, 100));
    EXPECT_FALSE(state.NoteOn(128, 100));
    EXPECT_FALSE(state.IsDown(128));
    EXPECT_TRUE(state.NoteOn(0, 0));  // 0 would be a note off on the wire
    EXPECT_TRUE(state.NoteOn(127, 300));
    EXPECT_EQ(h.calls, (Calls{"on 0 1", "on 127 127"}));
}

TEST(KeyboardState, AllNotesOffReleasesEveryHeldKeyLowestFirst)
{
    RecordingHandler h;
    KeyboardState state(&h);
    state.NoteOn(64, 80);
    state.NoteOn(48, 80);
    state.NoteOn(72, 80);
    EXPECT_EQ(state.DownNotes(), (std::vector<int>{48, 64, 72}));
    // Drops the three note ons, so the next comparison sees the releases alone.
    h.calls.clear();
    state.AllNotesOff();
    EXPECT_EQ(h.calls, (Calls{"off 48", "off 64", "off 72"}));
    EXPECT_TRUE(state.DownNotes().empty());
}

TEST(KeyboardState, NewHandlerNeverGetsTheOldHandlersNoteOffs)
{
    RecordingHandler first;
    RecordingHandler second;
    KeyboardState state(&first);
    state.NoteOn(60, 100);
    // The held 60 is released through first before second takes over; otherwise first would be
    // left with a note that never ends.
    state.SetHandler(&second);
    EXPECT_EQ(first.calls, (Calls{"on 60 100", "off 60"}));
    EXPECT_FALSE(state.IsDown(60));
    state.NoteOn(62, 70);
    EXPECT_EQ(second.calls, (Calls{"on 62 70"}));
}

TEST(KeyboardState, WorksWithoutHandler)
{
    KeyboardState state;
    EXPECT_TRUE(state.NoteOn(60, 100));
    state.AllNotesOff();
    EXPECT_FALSE(state.IsDown(60));
}
