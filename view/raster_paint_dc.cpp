// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/raster_paint_dc.h"

#include <algorithm>
#include <cstdlib>

namespace korvanel {

// Paints into an RGB buffer that holds just m_area, while callers pass coordinates of the whole
// picture. Reset sets the area, the size and the white pixels together, and the drawing methods
// rely on these agreeing. Each method clips to the area, either up front or pixel by pixel in Set.
// Ellipse shapes are cached by size and outlive a Reset. The text rasterizer is held by reference,
// so it must outlive this object.
RasterPaintDC::RasterPaintDC(TextRasterizer& text, const PaintRect& area) : m_text(text)
{
    Reset(area);
}

void RasterPaintDC::Reset(const PaintRect& area)
{
    m_area = area;
    // An inverted area counts as empty, so the buffer size cannot go negative.
    m_width = std::max(0, area.right - area.left);
    m_height = std::max(0, area.bottom - area.top);
    m_rgb.assign(size_t(m_width) * m_height * 3, 0xFF);
}

void RasterPaintDC::Text(int x, int y, const std::string& text)
{
    int width = 0, height = 0;
    m_text.Render(text, m_coverage, width, height);
    // The overlap of the text's box and the area; when there is none the loops do not run.
    const int x0 = std::max(x, m_area.left), x1 = std::min(x + width, m_area.right);
    const int y0 = std::max(y, m_area.top), y1 = std::min(y + height, m_area.bottom);
    for (int py = y0; py < y1; ++py) {
        const uint8_t* cover = &m_coverage[size_t(py - y) * width];
        uint8_t* row = &m_rgb[(size_t(py - m_area.top) * m_width) * 3];
        for (int px = x0; px < x1; ++px) {
            const unsigned a = cover[px - x];
            if (!a) continue;
            uint8_t* p = row + size_t(px - m_area.left) * 3;
            // Blends towards black: over white, coverage 255 gives 0 and coverage 64 gives 191.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * (255 - a) / 255);
        }
    }
}

void RasterPaintDC::CopyFrom(const std::vector<uint8_t>& rgb, const PaintRect& from)
{
    const int fromWidth = std::max(0, from.right - from.left);
    // A buffer too small for the area it claims is ignored, as the copy would read past its end.
    if (rgb.size() < size_t(fromWidth) * std::max(0, from.bottom - from.top) * 3) return;
    const int x0 = std::max(from.left, m_area.left), x1 = std::min(from.right, m_area.right);
    const int y0 = std::max(from.top, m_area.top), y1 = std::min(from.bottom, m_area.bottom);
    // A negative width would turn into a huge count as size_t.
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::copy_n(&rgb[(size_t(y - from.top) * fromWidth + (x0 - from.left)) * 3], size_t(x1 - x0) * 3,
                    &m_rgb[(size_t(y - m_area.top) * m_width + (x0 - m_area.left)) * 3]);
}

// From (x1, y1) towards (x2, y2), the end point left out, as a pen line is drawn.
void RasterPaintDC::Line(int x1, int y1, int x2, int y2)
{
    if (y1 == y2) {
        if (y1 < m_area.top || y1 >= m_area.bottom) return;
        // Drawn leftwards the start point still counts and the end does not: from 10 to 5 sets 6
        // to 10, so the range is [6, 11).
        const int from = x1 < x2 ? x1 : x2 + 1, to = x1 < x2 ? x2 : x1 + 1;  // [from, to)
        for (int x = std::max(from, m_area.left); x < std::min(to, m_area.right); ++x) Set(x, y1, 0);
        return;
    }
    // Bresenham's line, with dy kept negative so that one error term serves both axes. From (0, 0)
    // to (1, 3) it sets (0, 0), (0, 1) and (1, 2).
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int x = x1, y = y1; x != x2 || y != y2;) {
        Set(x, y, 0);
        // Taken before either step, so both tests see the same error and a diagonal step can move
        // x and y at once.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

const RasterPaintDC::Shape& RasterPaintDC::EllipseShape(int width, int height)
{
    // Each size is worked out once; map entries stay where they are, so the returned reference
    // survives later insertions.
    auto [it, added] = m_ellipses.try_emplace({width, height});
    Shape& shape = it->second;
    if (!added) return shape;
    shape.width = width;
    shape.height = height;
    shape.kind.assign(size_t(width) * height, 0);
    // Pixel centres inside the ellipse that fills the box; those with a neighbour
    // outside it form the outline.
    const double rx = width / 2.0, ry = height / 2.0;
    // Pixels beyond the box count as outside, which makes the box's border pixels outline. The
    // small margin keeps centres lying on the curve in spite of rounding.
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const double u = (x + 0.5 - rx) / rx, v = (y + 0.5 - ry) / ry;
        return u * u + v * v <= 1.0 + 1e-9;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!inside(x, y)) continue;
            // In a 4 x 4 box the corners fall outside (0.75² + 0.75² = 1.125), eight pixels form
            // the outline and the middle four are filled.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            shape.kind[size_t(y) * width + x] = edge ? 2 : 1;
        }
    return shape;
}

// Kind 0 leaves the pixel as it was, while the white inside covers what was drawn earlier. Set
// drops what falls outside the area.
void RasterPaintDC::Stamp(const Shape& shape, int left, int top)
{
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            const uint8_t kind = shape.kind[size_t(y) * shape.width + x];
            if (kind) Set(left + x, top + y, kind == 2 ? 0 : 0xFF);
        }
}

void RasterPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // An empty box stops here, before EllipseShape would divide by a zero radius.
    if (right - left <= 0 || bottom - top <= 0) return;
    // Checked before the shape is looked up, so an ellipse wholly outside the area costs no
    // stamping and no cache entry.
    if (right <= m_area.left || left >= m_area.right || bottom <= m_area.top || top >= m_area.bottom) return;
    Stamp(EllipseShape(right - left, bottom - top), left, top);
}

void RasterPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right <= m_area.left || left >= m_area.right || bottom <= m_area.top || top >= m_area.bottom) return;
    for (int y = std::max(top, m_area.top); y < std::min(bottom, m_area.bottom); ++y)
        for (int x = std::max(left, m_area.left); x < std::min(right, m_area.right); ++x) {
            // Tested against the whole rectangle, not the clipped one, so a side cut off by the
            // area gets no false outline and bands painted separately join up.
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            Set(x, y, edge ? 0 : 0xFF);
        }
}

}  // namespace korvanel
