// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The painter's device writing an SVG document as it paints: each primitive is written
// out at once as a path (nothing is held but the text), with the geometry cairo's SVG
// surface gives the same calls on CairoPaintDC: pixel-centred lines and outlines, the
// same Bézier segments for an ellipse, the glyph outlines of the text in place (cairo
// defines each glyph once and places copies; the outlines are the same to 1/256 pixel).
// Runs of primitives of one kind share one group and its style; a mark is its start
// point and then relative steps, written once for each size of mark; numbers are
// written with std::to_chars (whole and half pixels, most of them, by hand).
// Plain C++ on cairo and Pango: no toolkit include.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "view/paint_dc.h"
#include "view/picture_text.h"

namespace korvanel {

class SvgPaintDC : public PaintDC {
public:
    // Begins a document of width x height pixels on a white ground, in out (room is made
    // for about `primitives` of them).
    SvgPaintDC(std::vector<uint8_t>& out, int width, int height, size_t primitives = 0);
    ~SvgPaintDC() override;
    SvgPaintDC(const SvgPaintDC&) = delete;
    SvgPaintDC& operator=(const SvgPaintDC&) = delete;

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override { return m_text.Measure(text); }
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

    // Ends the document; nothing may be drawn after.
    void Finish();

private:
    enum class Group { kNone, kShape, kLine, kText };
    void Enter(Group group);
    void Put(const char* text, size_t length) { m_out.insert(m_out.end(), text, text + length); }
    void Put(const char* text) { Put(text, std::char_traits<char>::length(text)); }
    void Put(char c) { m_out.push_back(uint8_t(c)); }
    void Number(double value);
    void Point(char op, double x, double y);
    void Path(const cairo_path_t* path, double dx, double dy);
    // An ellipse's path as cairo makes it, for a box of one size: where it starts from the
    // box's top-left corner, and the rest as relative steps, written out.
    struct Shape {
        bool drawn = false;
        double startX = 0, startY = 0;
        std::string steps;
    };
    const Shape& EllipseShape(int width, int height);
    std::string Relative(const cairo_path_t* path);

    std::vector<uint8_t>& m_out;
    Group m_group = Group::kNone;
    PictureText m_text;
    // Paths made by cairo itself (glyph outlines, arcs) on a surface with the font options
    // of cairo's SVG surface.
    cairo_surface_t* m_scratchSurface;
    cairo_t* m_scratch;
    std::map<std::pair<int, int>, Shape> m_ellipses;
};

}  // namespace korvanel
