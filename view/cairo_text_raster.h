// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text masks for the screen's pixel device drawn with the picture's text (Pango on
// cairo, picture_text.h), for korvanel-cli render: the marks and lines of a PNG are then
// set by the same device as the window's, pixel for pixel, with no display. Measures as
// CairoPaintDC does, so the picture's layout is that of the vector formats.
// Plain C++ on cairo and Pango: no toolkit include.
#include "view/picture_text.h"
#include "view/raster_paint_dc.h"

namespace korvanel {

class CairoTextRasterizer : public TextRasterizer {
public:
    TextExtent Measure(const std::string& text) override { return m_text.Measure(text); }
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override;

private:
    PictureText m_text;
};

}  // namespace korvanel
