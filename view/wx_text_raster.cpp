// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/wx_text_raster.h"

#include <wx/image.h>

namespace korvanel {

// Turns UTF-8 text into coverage bytes by drawing it on a bitmap of its measured size and reading
// the pixels back; measuring itself draws nothing, so a 1x1 bitmap is enough there.
WxTextRasterizer::WxTextRasterizer(const wxFont& font) : m_measureBitmap(1, 1, 24), m_font(font)
{
    m_measure.SelectObject(m_measureBitmap);
    m_measure.SetFont(m_font);
}

TextExtent WxTextRasterizer::Measure(const std::string& text)
{
    wxCoord width = 0, height = 0;
    m_measure.GetTextExtent(wxString::FromUTF8(text), &width, &height);
    return {int(width), int(height)};
}

void WxTextRasterizer::Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height)
{
    const TextExtent size = Measure(text);
    // Text that measures zero still gets a one-pixel bitmap.
    width = std::max(1, size.width);
    height = std::max(1, size.height);
    wxBitmap bitmap(width, height, 24);
    {
        // The inner scope ends the DC, releasing the bitmap before its pixels are read.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(m_font);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString::FromUTF8(text), 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    // One byte per pixel, row by row; the weights sum to 100, so white gives 0 and black 255.
    coverage.resize(size_t(width) * height);
    // Black on white: the darkness of a pixel is the text's coverage there.
    for (size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = uint8_t(255 - (rgb[i * 3] * 30 + rgb[i * 3 + 1] * 59 + rgb[i * 3 + 2] * 11) / 100);
}

}  // namespace korvanel
