// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/cairo_paint_dc.h"

#include <cmath>
#include <utility>

namespace korvanel {

// Draws the painter's primitives directly on a borrowed cairo context, with black one-unit strokes
// and white fills. Boxes are ordered first, then drawn a unit smaller from pixel centres, so their
// outline stays inside the exclusive right and bottom edges.
CairoPaintDC::CairoPaintDC(cairo_t* cr) : m_cr(cr)
{
    cairo_set_line_width(m_cr, 1.0);
}

void CairoPaintDC::Text(int x, int y, const std::string& text)
{
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    m_text.Draw(m_cr, x, y, text);
}

TextExtent CairoPaintDC::MeasureText(const std::string& text)
{
    return m_text.Measure(text);
}

void CairoPaintDC::Line(int x1, int y1, int x2, int y2)
{
    // Pixel centres, so a one-pixel line covers one row of pixels.
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    cairo_move_to(m_cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(m_cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(m_cr);
}

void CairoPaintDC::FillAndStroke()
{
    cairo_set_source_rgb(m_cr, 1, 1, 1);
    cairo_fill_preserve(m_cr);
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    cairo_stroke(m_cr);
}

void CairoPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // A box one unit wide gives a radius of 0, and cairo_scale by 0 leaves the context in a
    // lasting error.
    if (right - left - 1 <= 0 || bottom - top - 1 <= 0) return;
    AppendMarkEllipse(m_cr, left, top, right - left, bottom - top);
    FillAndStroke();
}

void AppendMarkEllipse(cairo_t* cr, double x, double y, int width, int height)
{
    // A width of 9 gives a radius of 4 and a centre at x + 4.5, so the path runs from x + 0.5 to x
    // + 8.5.
    const double rx = (width - 1) / 2.0, ry = (height - 1) / 2.0;
    cairo_save(cr);
    cairo_translate(cr, x + 0.5 + rx, y + 0.5 + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path outlives the restore but the scale does not, so the later stroke keeps an even
    // width.
    cairo_restore(cr);
}

void CairoPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    cairo_rectangle(m_cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    FillAndStroke();
}

}  // namespace korvanel
