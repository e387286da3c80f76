// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The painter's device on a cairo context: PNG, SVG and PDF pictures without a
// display. Text through Pango with font fallback (picture_text.h).
// Plain C++ on cairo and Pango: no toolkit include.
#include <cairo.h>

#include "view/paint_dc.h"
#include "view/picture_text.h"

namespace korvanel {

// Adds to cr's path the ellipse CairoPaintDC draws for a box width x height (right and
// bottom edges as Ellipse takes them) whose corner is at (x, y). The vector writers take
// this path at (0, 0) once a size and move it by whole pixels.
void AppendMarkEllipse(cairo_t* cr, double x, double y, int width, int height);

class CairoPaintDC : public PaintDC {
public:
    // Draws black lines and text, shapes filled white, on cr (not owned).
    explicit CairoPaintDC(cairo_t* cr);

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

private:
    void FillAndStroke();

    cairo_t* m_cr;
    PictureText m_text;
};

}  // namespace korvanel
