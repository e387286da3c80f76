// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/wx_paint_dc.h"

#include <utility>

namespace korvanel {

// Passes the painter's calls on to the wrapped wxDC, decoding UTF-8 text and turning corner pairs
// into origin and size; pen, brush and font stay as the caller set them.
void WxPaintDC::Text(int x, int y, const std::string& text)
{
    m_dc.DrawText(wxString::FromUTF8(text), x, y);
}

TextExtent WxPaintDC::MeasureText(const std::string& text)
{
    wxCoord width = 0, height = 0;
    m_dc.GetTextExtent(wxString::FromUTF8(text), &width, &height);
    return {int(width), int(height)};
}

void WxPaintDC::Line(int x1, int y1, int x2, int y2)
{
    m_dc.DrawLine(x1, y1, x2, y2);
}

void WxPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    // Corners may come in either order: left 10, right 4 gives x 4, width 6, not -6.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    m_dc.DrawEllipse(left, top, right - left, bottom - top);
}

void WxPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    m_dc.DrawRectangle(left, top, right - left, bottom - top);
}

}  // namespace korvanel
