// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_gesture.h"

#include <gtest/gtest.h>

#include "recording_handler.h"
#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_state.h"

using Calls = std::vector<std::string>;

namespace {
// White keys 20 wide, 100 high, starting at C2 (36); x = 10 + 20 * i is the middle of the
// i-th white key, y = 99 its front edge (full velocity).
class KeyboardGestureTest : public ::testing::Test {
protected:
    RecordingHandler h;
    KeyboardState state{&h};
    KeyboardGesture gesture{state};
    KeyboardGeometry keys{36, 96, 20, 100};
};
}  // namespace

TEST_F(KeyboardGestureTest, ClickPlaysAndReleaseStops)
{
    gesture.Press(keys, 290, 99);
    EXPECT_EQ(gesture.Sounding(), 60);
    EXPECT_TRUE(state.IsDown(60));
    gesture.Release();
    EXPECT_FALSE(gesture.Active());
    EXPECT_EQ(h.calls, (Calls{"on 60 127", "off 60"}));
}

TEST_F(KeyboardGestureTest, DragMovesTheNoteOffBeforeOn)
{
    gesture.Press(keys, 290, 99);
    gesture.Drag(keys, 295, 90);  // still middle C: nothing new
    gesture.Drag(keys, 310, 99);  // D4
    gesture.Drag(keys, 300, 30);  // C#4, on top of the white keys
    gesture.Release();
    EXPECT_EQ(h.calls, (Calls{"on 60 127", "off 60", "on 62 127", "off 62",
                              "on 61 " + std::to_string(keys.VelocityAt(61, 30)), "off 61"}));
    EXPECT_TRUE(state.DownNotes().empty());
}

TEST_F(KeyboardGestureTest, DraggingOffTheKeysSilencesAndBackPlaysAgain)
{
    gesture.Press(keys, 10, 99);
    gesture.Drag(keys, -5, 99);  // left of the lowest key
    EXPECT_EQ(gesture.Sounding(), std::nullopt);
    EXPECT_TRUE(gesture.Active());
    gesture.Drag(keys, 10, 99);
    gesture.Leave();
    gesture.Drag(keys, 30, 99);  // the button is still held: D2 plays
    gesture.Release();
    EXPECT_EQ(h.calls, (Calls{"on 36 127", "off 36", "on 36 127", "off 36", "on 38 127", "off 38"}));
}

TEST_F(KeyboardGestureTest, HoverPlaysNothingAndAClickOutsideTheKeysPlaysNothing)
{
    gesture.Drag(keys, 290, 99);
    gesture.Press(keys, 800, 50);
    gesture.Release();
    gesture.Release();
    EXPECT_TRUE(h.calls.empty());
}

TEST_F(KeyboardGestureTest, SecondPressReleasesTheFirstNote)
{
    gesture.Press(keys, 290, 0);
    gesture.Press(keys, 310, 99);
    gesture.Release();
    EXPECT_EQ(h.calls, (Calls{"on 60 40", "off 60", "on 62 127", "off 62"}));
}
