// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device-context seam of the song picture: the five primitives the painter needs.
// Coordinates are device units (one unit a pixel, y grows downward), exactly the
// integers the painter computes. Adapters: wxDC (screen, printer, preview), cairo
// (korvanel-cli render) and a recorder (the .ops text and the tests).
// Plain C++: no toolkit include.
#include <string>

namespace korvanel {

struct TextExtent {
    int width = 0;
    int height = 0;
};

class PaintDC {
public:
    virtual ~PaintDC() = default;
    // Writes UTF-8 text with its top-left corner at (x, y).
    virtual void Text(int x, int y, const std::string& text) = 0;
    // The size the text takes on this device, in its current font.
    virtual TextExtent MeasureText(const std::string& text) = 0;
    // A line from (x1, y1) towards (x2, y2); the end point itself is not drawn.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // An ellipse inside the box; right and bottom lie just outside it.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // A rectangle between two corners, given in any order; right and bottom (after
    // ordering) lie just outside it.
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
};

}  // namespace korvanel
