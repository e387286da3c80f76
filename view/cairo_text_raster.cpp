// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/cairo_text_raster.h"

#include <algorithm>
#include <cmath>

#include "view/cairo_paint_dc.h"

namespace korvanel {
namespace {

// Turns text into a tightly packed mask of one coverage byte a pixel. A 1 by 1 scratch surface
// lives as long as the object and serves only for measuring; Render sizes a temporary surface from
// Measure and draws there. Both contexts get the same font, or the text would not fit its mask.
void SelectPictureFont(cairo_t* cr)
{
    cairo_select_font_face(cr, kPictureFontFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kPictureFontSize);
}

}  // namespace

CairoTextRasterizer::CairoTextRasterizer()
    : m_scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)), m_measure(cairo_create(m_scratch))
{
    SelectPictureFont(m_measure);
    cairo_font_extents(m_measure, &m_font);
}

CairoTextRasterizer::~CairoTextRasterizer()
{
    cairo_destroy(m_measure);
    cairo_surface_destroy(m_scratch);
}

TextExtent CairoTextRasterizer::Measure(const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(m_measure, text.c_str(), &extents);
    return {int(std::lround(extents.x_advance)), int(std::lround(m_font.height))};
}

void CairoTextRasterizer::Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height)
{
    const TextExtent size = Measure(text);
    // Empty text measures zero wide; the mask still gets one column.
    width = std::max(1, size.width);
    height = std::max(1, size.height);
    // These zeros stay as the result if cairo cannot make the mask surface.
    coverage.assign(size_t(width) * height, 0);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(mask);
    SelectPictureFont(cr);
    cairo_move_to(cr, 0, m_font.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        const unsigned char* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        // cairo pads rows, for example 5 pixels to a stride of 8, so they are copied one by one.
        for (int y = 0; y < height; ++y) std::copy_n(data + size_t(y) * stride, width, &coverage[size_t(y) * width]);
    }
    cairo_surface_destroy(mask);
}

}  // namespace korvanel
