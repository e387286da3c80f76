// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text for the screen's pixel buffer, in the window's font: measured and rendered
// through a memory DC into a coverage mask. UI thread only.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "view/raster_paint_dc.h"

namespace korvanel {

class WxTextRasterizer : public TextRasterizer {
public:
    explicit WxTextRasterizer(const wxFont& font);

    TextExtent Measure(const std::string& text) override;
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override;

private:
    wxBitmap m_measureBitmap;
    wxMemoryDC m_measure;
    wxFont m_font;
};

}  // namespace korvanel
