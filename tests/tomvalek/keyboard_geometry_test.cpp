// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_geometry.h"

#include <optional>

#include <gtest/gtest.h>

namespace {
// 20-pixel white keys, 100 high: black keys are 11 wide and 62 high.
const KeyboardGeometry kKeys(KeyboardGeometry::kDefaultLowest, KeyboardGeometry::kDefaultHighest, 20, 100);

struct Hit {
    int x;
    int y;
    std::optional<int> note;
};
}  // namespace

TEST(KeyboardGeometry, DefaultRangeIsFiveOctavesAroundMiddleC)
{
    EXPECT_EQ(kKeys.Lowest(), 36);
    EXPECT_EQ(kKeys.Highest(), 96);
    EXPECT_EQ(kKeys.WhiteKeyCount(), 36);
    EXPECT_GE(kKeys.Highest() - kKeys.Lowest(), 60);
    EXPECT_TRUE(kKeys.Contains(KeyboardGeometry::kMiddleC));
    EXPECT_EQ(kKeys.BlackWidth(), 11);
    EXPECT_EQ(kKeys.BlackHeight(), 62);
    const KeyRect bounds = kKeys.Bounds();
    EXPECT_EQ(bounds.width, 720);
    EXPECT_EQ(bounds.height, 100);
}

TEST(KeyboardGeometry, RangeIsWidenedToWhiteKeysAndKeptInMidi)
{
    struct Case {
        int low, high, wantLow, wantHigh;
    };
    for (const Case& c : {Case{37, 94, 36, 95}, Case{36, 96, 36, 96}, Case{0, 127, 0, 127}, Case{-5, 200, 0, 127},
                          Case{1, 1, 0, 2}, Case{126, 126, 125, 127}, Case{72, 60, 60, 72}}) {
        const KeyboardGeometry g(c.low, c.high, 10, 10);
        EXPECT_EQ(g.Lowest(), c.wantLow) << c.low << ".." << c.high;
        EXPECT_EQ(g.Highest(), c.wantHigh) << c.low << ".." << c.high;
    }
    EXPECT_EQ(KeyboardGeometry(0, 127, 10, 10).WhiteKeyCount(), 75);
}

TEST(KeyboardGeometry, BlackKeysAreBlack)
{
    for (int note : {1, 3, 6, 8, 10, 61, 126}) EXPECT_TRUE(KeyboardGeometry::IsBlack(note)) << note;
    for (int note : {0, 2, 4, 5, 7, 9, 11, 60, 127}) EXPECT_FALSE(KeyboardGeometry::IsBlack(note)) << note;
}

TEST(KeyboardGeometry, HitTestAtKeyBoundaries)
{
    const Hit hits[] = {
        // C2 / C#2 / D2: C# spans x 15..25 over the line at 20, y 0..61.
        {0, 99, 36},
        {19, 99, 36},
        {20, 99, 38},
        {14, 0, 36},
        {15, 0, 37},
        {25, 0, 37},
        {26, 0, 38},
        {15, 61, 37},
        {15, 62, 36},
        {25, 61, 37},
        {25, 62, 38},
        // E2 / F2 have no black key between them.
        {59, 10, 40},
        {60, 10, 41},
        // Middle C is the 15th white key, x 280..299; B3 left of it (no black key between),
        // C#4 over its right edge at x 295..305.
        {280, 99, 60},
        {299, 99, 60},
        {279, 99, 59},
        {280, 30, 60},
        {275, 30, 59},
        {294, 30, 60},
        {295, 30, 61},
        {300, 99, 62},
        // The ends of the range and the keyboard's edges.
        {-1, 50, std::nullopt},
        {0, -1, std::nullopt},
        {0, 100, std::nullopt},
        {719, 50, 96},
        {720, 50, std::nullopt},
        {719, 0, 96},
        {700, 0, 96},
        {699, 0, 95},
        {685, 0, 94},
        {686, 0, 95},
        {685, 62, 95},
    };
    for (const Hit& h : hits) EXPECT_EQ(kKeys.NoteAt(h.x, h.y), h.note) << h.x << "," << h.y;
}

TEST(KeyboardGeometry, EveryKeyIsFoundWhereItIsDrawn)
{
    for (int note = kKeys.Lowest(); note <= kKeys.Highest(); ++note) {
        const KeyRect r = kKeys.Rect(note);
        ASSERT_FALSE(r.IsEmpty()) << note;
        // Corners of a black key, the uncovered foot of a white key.
        const int top = KeyboardGeometry::IsBlack(note) ? r.y : kKeys.BlackHeight();
        EXPECT_EQ(kKeys.NoteAt(r.x, r.y + r.height - 1), note) << note;
        EXPECT_EQ(kKeys.NoteAt(r.x + r.width - 1, top), note) << note;
        if (KeyboardGeometry::IsBlack(note)) {
            // It lies over both white neighbours.
            EXPECT_LT(r.x, kKeys.Rect(note - 1).x + kKeys.Rect(note - 1).width) << note;
            EXPECT_GT(r.x + r.width, kKeys.Rect(note + 1).x) << note;
        }
    }
    EXPECT_TRUE(kKeys.Rect(35).IsEmpty());
    EXPECT_TRUE(kKeys.Rect(97).IsEmpty());
}

TEST(KeyboardGeometry, FitCentresTheWidestKeysThatFit)
{
    const KeyboardGeometry g = KeyboardGeometry::Fit(36, 96, 735, 120);
    EXPECT_EQ(g.WhiteWidth(), 20);
    EXPECT_EQ(g.Bounds().x, 7);
    EXPECT_EQ(g.NoteAt(6, 119), std::nullopt);
    EXPECT_EQ(g.NoteAt(7, 119), 36);
    EXPECT_EQ(g.NoteAt(7 + 14 * 20, 119), 60);
    // Too small an area still gives one-pixel keys, never a division by zero.
    const KeyboardGeometry tiny = KeyboardGeometry::Fit(36, 96, 0, 0);
    EXPECT_EQ(tiny.WhiteWidth(), 1);
    EXPECT_EQ(tiny.NoteAt(0, 0), 36);
    EXPECT_EQ(tiny.NoteAt(1, 0), 37);  // the one-pixel black key covers all of D2
}

TEST(KeyboardGeometry, VelocityGrowsTowardsTheFrontOfTheKey)
{
    EXPECT_EQ(kKeys.VelocityAt(60, 0), KeyboardGeometry::kBackVelocity);
    EXPECT_EQ(kKeys.VelocityAt(60, 99), KeyboardGeometry::kFrontVelocity);
    EXPECT_EQ(kKeys.VelocityAt(61, 61), KeyboardGeometry::kFrontVelocity);
    EXPECT_EQ(kKeys.VelocityAt(60, 500), KeyboardGeometry::kFrontVelocity);
    int previous = 0;
    for (int y = 0; y < 100; ++y) {
        const int v = kKeys.VelocityAt(60, y);
        EXPECT_GE(v, previous);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 127);
        previous = v;
    }
}
