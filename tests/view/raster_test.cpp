// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's pixel device: which pixels each primitive sets, inside the area only.
#include <gtest/gtest.h>

#include "view/raster_paint_dc.h"

using namespace korvanel;

namespace {

// Draws a few primitives into very small RasterPaintDC areas and compares the whole area as rows
// of characters, so a stray pixel fails a test just as a missing one does. NoText stands in for
// font rendering with a solid block, one pixel wide per byte and two high, which keeps the
// expected text pixels independent of installed fonts.
class NoText : public TextRasterizer {
public:
    TextExtent Measure(const std::string& text) override { return {int(text.size()), 2}; }
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override
    {
        width = int(text.size());
        height = 2;
        coverage.assign(size_t(width) * height, 255);
    }
};

// The area as text: '#' black, '.' white, '+' grey.
std::vector<std::string> Picture(const RasterPaintDC& dc)
{
    std::vector<std::string> rows;
    for (int y = 0; y < dc.Height(); ++y) {
        std::string row;
        for (int x = 0; x < dc.Width(); ++x) {
            // Three bytes per pixel, rows packed without padding; only the first channel is looked
            // at.
            const uint8_t v = dc.Rgb()[(size_t(y) * dc.Width() + x) * 3];
            row += v == 0 ? '#' : v == 255 ? '.' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RasterPaintDC, NoteEllipseIsFiveByFourWithAWhiteInside)
{
    NoText text;
    // The area starts at (10, 20), so device point (11, 21) lands in column 1 of row 1.
    RasterPaintDC dc(text, PaintRect{10, 20, 17, 26});
    dc.Ellipse(11, 21, 16, 25);
    EXPECT_EQ(Picture(dc),
              (std::vector<std::string>{".......", "..###..", ".#...#.", ".#...#.", "..###..", "......."}));
}

TEST(RasterPaintDC, SquareFromCornersInEitherOrder)
{
    NoText text;
    RasterPaintDC dc(text, PaintRect{0, 0, 7, 7});
    dc.Rectangle(1, 6, 6, 1);  // as the painter passes it: bottom-left, then top-right
    EXPECT_EQ(Picture(dc),
              (std::vector<std::string>{".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}));
}

TEST(RasterPaintDC, LinesLeaveOutTheirEndPointAndTheAreaClipsEverything)
{
    NoText text;
    RasterPaintDC dc(text, PaintRect{0, 0, 6, 3});
    dc.Line(1, 1, 4, 1);
    // Runs far out on both sides, yet sets just the six pixels of row 2.
    dc.Line(-100, 2, 5500, 2);
    dc.Ellipse(100, 100, 105, 104);
    EXPECT_EQ(Picture(dc), (std::vector<std::string>{"......", ".###..", "######"}));
}

TEST(RasterPaintDC, TextIsBlendedByItsCoverage)
{
    NoText text;
    RasterPaintDC dc(text, PaintRect{0, 0, 4, 3});
    // Two bytes at full coverage give a black block of 2 x 2 with its top left at (1, 1).
    dc.Text(1, 1, "ab");
    EXPECT_EQ(Picture(dc), (std::vector<std::string>{"....", ".##.", ".##."}));
    EXPECT_EQ(dc.MeasureText("abc").width, 3);
}

}  // namespace
