// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/cairo_text_raster.h"

#include <cairo.h>

#include <algorithm>

namespace korvanel {

// Draws a text on a cairo alpha surface of its measured size and hands the surface back as tightly
// packed coverage bytes.
void CairoTextRasterizer::Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height)
{
    const TextExtent size = Measure(text);
    width = std::max(1, size.width);
    height = std::max(1, size.height);
    // Zero is no coverage: the mask stays blank if the surface fails below.
    coverage.assign(size_t(width) * height, 0);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(mask);
    m_text.Draw(cr, 0, 0, text);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        const unsigned char* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        // cairo may pad its rows, so the source steps by stride and the target by width.
        for (int y = 0; y < height; ++y) std::copy_n(data + size_t(y) * stride, width, &coverage[size_t(y) * width]);
    }
    cairo_surface_destroy(mask);
}

}  // namespace korvanel
