// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The painter's device for the screen: draws into a pixel buffer that covers the area
// being repainted, which the window then shows as one bitmap. Lines, ellipses and
// rectangles are set pixel by pixel, aliased, with a black pen and a white brush (the
// device defaults of the original); text comes as coverage masks from a
// TextRasterizer (the window's font) and is blended in black. Marks are a few pixels
// each and a song has up to millions of them: setting their pixels directly is about
// a hundred times faster than a path per mark through a vector library.
// Plain C++: no toolkit include.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "view/paint_dc.h"
#include "view/song_painter.h"

namespace korvanel {

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    virtual TextExtent Measure(const std::string& text) = 0;
    // Coverage of the text's pixels, 0 (none) to 255 (full), width x height, row by row.
    virtual void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) = 0;
};

// For a buffer that only takes pixels and lines: no text at all.
class NoTextRasterizer final : public TextRasterizer {
public:
    TextExtent Measure(const std::string&) override { return {}; }
    void Render(const std::string&, std::vector<uint8_t>& coverage, int& width, int& height) override
    {
        coverage.clear();
        width = height = 0;
    }
};

class RasterPaintDC : public PaintDC {
public:
    // The buffer covers area (device units); it starts white.
    RasterPaintDC(TextRasterizer& text, const PaintRect& area);

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override { return m_text.Measure(text); }
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

    // Starts again on area, all white, keeping the memory (a picture painted in bands).
    void Reset(const PaintRect& area);

    // Takes the pixels of another buffer (three bytes a pixel, covering from) where the
    // two areas overlap: a picture kept from an earlier paint.
    void CopyFrom(const std::vector<uint8_t>& rgb, const PaintRect& from);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Three bytes a pixel (red, green, blue), row by row.
    const std::vector<uint8_t>& Rgb() const { return m_rgb; }

private:
    // Pixel kinds of a filled shape: 0 outside, 1 inside (brush), 2 outline (pen).
    struct Shape {
        int width = 0, height = 0;
        std::vector<uint8_t> kind;
    };
    const Shape& EllipseShape(int width, int height);
    void Stamp(const Shape& shape, int left, int top);
    void Set(int x, int y, uint8_t value)
    {
        x -= m_area.left;
        y -= m_area.top;
        if (unsigned(x) >= unsigned(m_width) || unsigned(y) >= unsigned(m_height)) return;
        uint8_t* p = &m_rgb[(size_t(y) * m_width + x) * 3];
        p[0] = p[1] = p[2] = value;
    }

    TextRasterizer& m_text;
    PaintRect m_area;
    int m_width, m_height;
    std::vector<uint8_t> m_rgb;
    std::map<std::pair<int, int>, Shape> m_ellipses;
    std::vector<uint8_t> m_coverage;  // scratch for text
};

}  // namespace korvanel
