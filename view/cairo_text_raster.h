// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text masks for the screen's pixel device drawn with the picture's font through
// cairo, for korvanel-cli render: the marks and lines of a PNG are then set by the same
// device as the window's, pixel for pixel, with no display. Measures as CairoPaintDC
// does, so the picture's layout is that of the vector formats.
// Plain C++ on cairo: no toolkit include.
#include <cairo.h>

#include "view/raster_paint_dc.h"

namespace korvanel {

class CairoTextRasterizer : public TextRasterizer {
public:
    CairoTextRasterizer();
    ~CairoTextRasterizer() override;
    CairoTextRasterizer(const CairoTextRasterizer&) = delete;
    CairoTextRasterizer& operator=(const CairoTextRasterizer&) = delete;

    TextExtent Measure(const std::string& text) override;
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override;

private:
    cairo_surface_t* m_scratch;
    cairo_t* m_measure;
    cairo_font_extents_t m_font{};
};

}  // namespace korvanel
