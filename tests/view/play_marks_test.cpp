// SPDX-License-Identifier: GPL-3.0-or-later
// The practice marks over the picture: which heading row a click falls in, what the
// end point, the loop's bar and the marked tracks draw, and that with none of them in
// use the marks draw exactly what they drew before.
#include "view/play_marks.h"
#include "view/track_heading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "view/ops_paint_dc.h"

using namespace korvanel;

namespace {

std::vector<std::string> Ops(const RecordingPaintDC& dc)
{
    std::vector<std::string> out;
    for (const PaintOp& op : dc.Ops()) out.push_back(op.ToString());
    return out;
}

}  // namespace

TEST(PlayMarks, HeadingRowsAreTheTitleLineAboveEachLane)
{
    // Line height 17, zoom 1 (lane 80): track t's heading is 97 t + 85 .. + 17.
    const LaneSpan lanes{85, 85 + 17 + 2 * 80 + 17};
    struct Row {
        int y;
        int track;
    } rows[] = {{84, -1}, {85, 0}, {101, 0}, {102, -1}, {181, -1}, {182, 1}, {198, 1}, {199, -1}, {400, -1}};
    for (const Row& r : rows) EXPECT_EQ(HeadingAt(r.y, 2, 17, 1, lanes), r.track) << "y " << r.y;
    EXPECT_EQ(HeadingAt(182, 1, 17, 1, lanes), -1) << "past the last track";
    const PaintRect second = HeadingRow(1, 17, 1, lanes);
    EXPECT_EQ(second.top, 182);
    EXPECT_EQ(second.bottom, 199);
}

TEST(PlayMarks, WithoutTheLoopOrMarkedTracksNothingMoreIsDrawn)
{
    const LaneSpan lanes{80, 100};
    RecordingPaintDC plain;
    PaintPlayMarks(plain, {40, 16}, lanes);
    PaintTrackMarks(plain, {{0, 12, false, false}}, 17, 1, lanes);
    std::vector<std::string> want;
    for (int y = 80; y < 100; y += 6)
        want.push_back("line 16 " + std::to_string(y) + " 16 " + std::to_string(std::min(y + 3, 100)));
    want.push_back("line 40 80 40 100");
    EXPECT_EQ(Ops(plain), want);

    // The end point's dashes fall between the start point's; the bar joins them.
    RecordingPaintDC looped;
    PlayMarks marks{-1, 16, 48, 16};
    PaintPlayMarks(looped, marks, lanes);
    const auto ops = Ops(looped);
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 48 83 48 86"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 44 80 49 80"), ops.end()) << "the tick pointing back";
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 16 80 48 80"), ops.end()) << "the loop's bar";
    EXPECT_EQ(LoopBar({-1, -1, 48, -1}, lanes).right, 0) << "no bar unless looping";
    EXPECT_EQ(LoopBar({-1, -1, 10, 16}, lanes).right, 0) << "no bar for an end before the start";
}

TEST(PlayMarks, AMutedHeadingIsStruckThroughWithItsLetter)
{
    const LaneSpan lanes{85, 400};
    RecordingPaintDC dc(8, 16);
    PaintTrackMarks(dc, {{1, 40, true, false}, {2, 40, false, true}, {3, 7, true, true}}, 17, 1, lanes);
    const int width = TextCells(TrackHeadingText(1, 40)) * 8;
    EXPECT_EQ(Ops(dc), (std::vector<std::string>{
                           "line 1 190 " + std::to_string(1 + width) + " 190",
                           "text " + std::to_string(1 + width + 8) + " 182 M",
                           "text " + std::to_string(1 + width + 8) + " 279 S",
                           "line 1 384 " + std::to_string(1 + TextCells(TrackHeadingText(3, 7)) * 8) + " 384",
                           "text " + std::to_string(1 + TextCells(TrackHeadingText(3, 7)) * 8 + 8) + " 376 M S",
                       }));
}
