// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The painter's device writing a one-page PDF document: the page's content is written as
// it is painted, with the geometry cairo's PDF surface gives the same calls on
// CairoPaintDC (pixel-centred lines and outlines, the same Bézier segments for an
// ellipse, a white fill and a black outline for each mark as one "B"), the colours set
// only when they change. Text is set in Type 3 fonts made of the glyph outlines Pango's
// fonts give (with fallback), each glyph defined once, with a ToUnicode map so the text
// can be searched and copied. The content is compressed at zlib's level 1 at the end,
// in parts on several threads (deflate_parts.h).
// Error policy: Finish returns false with one sentence in plain words; nothing throws.
// Plain C++ on cairo, Pango and zlib: no toolkit include.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "view/paint_dc.h"
#include "view/picture_text.h"

namespace korvanel {

class PdfPaintDC : public PaintDC {
public:
    // Begins a page of width x height pixels (one pixel a point) on a white ground.
    PdfPaintDC(int width, int height, size_t primitives = 0);
    ~PdfPaintDC() override;
    PdfPaintDC(const PdfPaintDC&) = delete;
    PdfPaintDC& operator=(const PdfPaintDC&) = delete;

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override { return m_text.Measure(text); }
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

    // Replaces bytes with the whole document.
    bool Finish(std::vector<uint8_t>& bytes, std::string& error);

private:
    struct Glyph {
        std::string outline;  // the glyph's procedure: its width, box and path in glyph space
        double advance = 0;
        std::string characters;
    };
    struct Font {
        std::vector<Glyph> glyphs;  // code = index, at most 256
    };
    // Where a glyph of a cairo font is: its Type 3 font and code.
    using GlyphKey = std::pair<cairo_scaled_font_t*, unsigned long>;
    std::pair<int, int> Define(cairo_scaled_font_t* font, unsigned long glyph, const std::string& characters);
    void Fill(int grey);
    void Put(const char* text);
    void Put(char c) { m_content.push_back(c); }
    void Number(std::string& out, double value);
    void Number(double value) { Number(m_content, value); }
    void Point(double x, double y, const char* op);

    int m_width, m_height;
    std::string m_content;
    int m_fill = -1;  // the fill colour set: 0 black, 255 white, -1 none yet
    PictureText m_text;
    cairo_surface_t* m_scratchSurface;  // for glyph outlines and arcs, with a PDF's font options
    cairo_t* m_scratch;
    std::map<std::pair<int, int>, cairo_path_t*> m_ellipses;  // cairo's path of each size at (0, 0)
    std::map<GlyphKey, std::pair<int, int>> m_glyphs;
    std::set<cairo_scaled_font_t*> m_held;
    std::vector<Font> m_fonts;
};

}  // namespace korvanel
