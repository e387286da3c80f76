// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/svg_paint_dc.h"

#include <cairo-svg.h>

#include <charconv>
#include <vector>
#include <cmath>

#include "view/cairo_paint_dc.h"

namespace korvanel {
namespace {

cairo_status_t Discard(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}

constexpr const char* kShapeStyle =
    "fill-rule:nonzero;fill:rgb(100%,100%,100%);fill-opacity:1;stroke-width:1;stroke-linecap:butt;"
    "stroke-linejoin:miter;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-miterlimit:10;";
constexpr const char* kLineStyle =
    "fill:none;stroke-width:1;stroke-linecap:butt;stroke-linejoin:miter;stroke:rgb(0%,0%,0%);stroke-opacity:1;"
    "stroke-miterlimit:10;";
constexpr const char* kTextStyle = "fill:rgb(0%,0%,0%);fill-opacity:1;stroke:none;";

}  // namespace

SvgPaintDC::SvgPaintDC(std::vector<uint8_t>& out, int width, int height, size_t primitives)
    // Pango leaves out the glyphs it finds off the surface: one larger than any picture.
    : m_out(out), m_scratchSurface(cairo_svg_surface_create_for_stream(Discard, nullptr, 4e6, 4e6)),
      m_scratch(cairo_create(m_scratchSurface))
{
    m_out.reserve(m_out.size() + 1024 + primitives * 96);  // an ellipse takes 80 to 100 bytes
    Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    Number(width);
    Put("pt\" height=\"");
    Number(height);
    Put("pt\" viewBox=\"0 0 ");
    Number(width);
    Put(' ');
    Number(height);
    Put("\" version=\"1.1\">\n<rect x=\"0\" y=\"0\" width=\"");
    Number(width);
    Put("\" height=\"");
    Number(height);
    Put("\" style=\"fill:rgb(100%,100%,100%);fill-opacity:1;stroke:none;\"/>\n");
}

SvgPaintDC::~SvgPaintDC()
{
    cairo_destroy(m_scratch);
    cairo_surface_finish(m_scratchSurface);
    cairo_surface_destroy(m_scratchSurface);
}

void SvgPaintDC::Finish()
{
    Enter(Group::kNone);
    Put("</svg>\n");
}

void SvgPaintDC::Enter(Group group)
{
    if (group == m_group) return;
    if (m_group != Group::kNone) Put("</g>\n");
    m_group = group;
    if (group == Group::kNone) return;
    Put("<g style=\"");
    Put(group == Group::kShape ? kShapeStyle : group == Group::kLine ? kLineStyle : kTextStyle);
    Put("\">\n");
}

// Whole and half pixels by hand; the rest (curve points and glyph outlines, multiples of
// 1/256 as cairo keeps them) in the shortest form that reads back exactly.
void SvgPaintDC::Number(double value)
{
    char text[32];
    const double twice = value * 2;
    if (std::fabs(twice) < 1e15 && twice == std::trunc(twice)) {
        const long long halves = (long long)twice;
        const long long whole = halves / 2;
        if (halves < 0 && halves > -2) Put('-');  // -0.5
        Put(text, size_t(std::to_chars(text, text + sizeof text, whole).ptr - text));
        if (halves % 2) Put(".5");
        return;
    }
    const auto [end, failed] = std::to_chars(text, text + sizeof text, value);
    if (failed == std::errc())
        Put(text, size_t(end - text));
    else
        Put('0');  // no coordinate of a picture is that large
}

void SvgPaintDC::Point(char op, double x, double y)
{
    Put(op);
    Put(' ');
    Number(x);
    Put(' ');
    Number(y);
    Put(' ');
}

void SvgPaintDC::Path(const cairo_path_t* path, double dx, double dy)
{
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: Point('M', d[1].point.x + dx, d[1].point.y + dy); break;
        case CAIRO_PATH_LINE_TO: Point('L', d[1].point.x + dx, d[1].point.y + dy); break;
        case CAIRO_PATH_CURVE_TO:
            Point('C', d[1].point.x + dx, d[1].point.y + dy);
            for (int k = 2; k <= 3; ++k) {
                Number(d[k].point.x + dx);
                Put(' ');
                Number(d[k].point.y + dy);
                Put(' ');
            }
            break;
        case CAIRO_PATH_CLOSE_PATH: Put("Z "); break;
        }
    }
}

void SvgPaintDC::Text(int x, int y, const std::string& text)
{
    cairo_new_path(m_scratch);
    m_text.AddPath(m_scratch, x, y, text);
    cairo_path_t* path = cairo_copy_path(m_scratch);
    cairo_new_path(m_scratch);
    if (path->status == CAIRO_STATUS_SUCCESS && path->num_data > 0) {
        Enter(Group::kText);
        Put("<path d=\"");
        Path(path, 0, 0);
        Put("\"/>\n");
    }
    cairo_path_destroy(path);
}

void SvgPaintDC::Line(int x1, int y1, int x2, int y2)
{
    Enter(Group::kLine);
    Put("<path d=\"");
    Point('M', x1 + 0.5, y1 + 0.5);
    Point('L', x2 + 0.5, y2 + 0.5);
    Put("\"/>\n");
}

// The path cairo makes for CairoPaintDC's ellipse in a box of this size at (0, 0). Its
// points are multiples of 1/256 around a centre on whole or half pixels, so moved by
// whole pixels they are the points cairo makes at the box's own place, and the steps
// between them are the same wherever the box is.
const SvgPaintDC::Shape& SvgPaintDC::EllipseShape(int width, int height)
{
    auto [it, added] = m_ellipses.try_emplace({width, height});
    Shape& shape = it->second;
    if (!added) return shape;
    cairo_new_path(m_scratch);
    AppendMarkEllipse(m_scratch, 0, 0, width, height);
    cairo_path_t* path = cairo_copy_path(m_scratch);
    cairo_new_path(m_scratch);
    if (path->status == CAIRO_STATUS_SUCCESS && path->num_data >= 2 &&
        path->data[0].header.type == CAIRO_PATH_MOVE_TO) {
        shape.drawn = true;
        shape.startX = path->data[1].point.x;
        shape.startY = path->data[1].point.y;
        shape.steps = Relative(path);
    }
    cairo_path_destroy(path);
    return shape;
}

// The path after its first move as relative steps ("l", "c", "z"), written out.
std::string SvgPaintDC::Relative(const cairo_path_t* path)
{
    std::vector<uint8_t> out;
    out.swap(m_out);  // Number() and Put() write to m_out
    double x = path->data[1].point.x, y = path->data[1].point.y, startX = x, startY = y;
    for (int i = path->data[0].header.length; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            Point('m', d[1].point.x - x, d[1].point.y - y);
            x = startX = d[1].point.x;
            y = startY = d[1].point.y;
            break;
        case CAIRO_PATH_LINE_TO:
            Point('l', d[1].point.x - x, d[1].point.y - y);
            x = d[1].point.x;
            y = d[1].point.y;
            break;
        case CAIRO_PATH_CURVE_TO:
            Put("c ");
            for (int k = 1; k <= 3; ++k) {
                Number(d[k].point.x - x);
                Put(' ');
                Number(d[k].point.y - y);
                Put(' ');
            }
            x = d[3].point.x;
            y = d[3].point.y;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            Put("z ");
            x = startX;
            y = startY;
            break;
        }
    }
    out.swap(m_out);
    return std::string(out.begin(), out.end());
}

void SvgPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right - left - 1 <= 0 || bottom - top - 1 <= 0) return;
    const Shape& shape = EllipseShape(right - left, bottom - top);
    if (!shape.drawn) return;
    Enter(Group::kShape);
    Put("<path d=\"");
    Point('M', left + shape.startX, top + shape.startY);
    Put(shape.steps.data(), shape.steps.size());
    Put("\"/>\n");
}

void SvgPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // As cairo_rectangle: a move, three lines and a close.
    const int width = right - left - 1, height = bottom - top - 1;
    Enter(Group::kShape);
    Put("<path d=\"");
    Point('M', left + 0.5, top + 0.5);
    Put("h ");
    Number(width);
    Put(" v ");
    Number(height);
    Put(" h ");
    Number(-width);
    Put(" z\"/>\n");
}

}  // namespace korvanel
