// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The painter's device on a wxDC: screen, printer and print preview.
#include <wx/dc.h>

#include "view/paint_dc.h"

namespace korvanel {

class WxPaintDC : public PaintDC {
public:
    explicit WxPaintDC(wxDC& dc) : m_dc(dc) {}

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

private:
    wxDC& m_dc;
};

}  // namespace korvanel
