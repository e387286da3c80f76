// SPDX-License-Identifier: GPL-3.0-or-later
// The SVG picture is written as it is painted, and its geometry is the one cairo's SVG
// surface gives the same paint on CairoPaintDC: both documents are parsed into their
// drawn items (ground, shapes, lines, texts), in order, each as its subpaths in absolute
// coordinates, and compared (texts to 1/100 pixel: cairo places copies of each glyph,
// this writer the outlines in place).
#include <gtest/gtest.h>

#include <cairo-svg.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/song_builder.h"
#include "tests/view/cairo_reference.h"
#include "view/cairo_paint_dc.h"
#include "view/picture_export.h"

using namespace korvanel;
using korvanel::test::Ev;
using korvanel::test::MixedSong;

// Each case is exported as SVG and also painted onto a cairo SVG surface of the size read from the
// exporter's viewBox. Parse scans either document tag by tag, sorts what is drawn into kinds by
// its fill style and has ParsePath turn path data into absolute segments. Differences in how the
// two writers spell the same drawing are evened out there, so the test can walk both lists index
// by index. The hook below is read by LeakSanitizer and excuses what fontconfig holds until the
// process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Points are x, y pairs: one for M and L, three for C, none for Z.
struct Segment {
    char op;  // M, L, C or Z
    std::vector<double> points;
};
struct Item {
    enum Kind { kGround, kShape, kLine, kText } kind;
    std::vector<Segment> path;
};

// The leading space keeps a search for d from matching inside id="...". The value starts after the
// space, the name, the equals sign and the quote, hence size + 3; an absent attribute gives an
// empty string.
std::string Attribute(const std::string& tag, const std::string& name)
{
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

// Path data in absolute segments; moves with nothing drawn after them are left out.
std::vector<Segment> ParsePath(const std::string& d, double dx = 0, double dy = 0)
{
    std::vector<Segment> out;
    // The current point and the start of the subpath already include dx and dy.
    double x = 0, y = 0, startX = 0, startY = 0;
    size_t at = 0;
    auto number = [&] {
        while (at < d.size() && d[at] == ' ') ++at;
        char* end = nullptr;
        const double value = std::strtod(d.c_str() + at, &end);
        at = size_t(end - d.c_str());
        return value;
    };
    while (true) {
        while (at < d.size() && d[at] == ' ') ++at;
        if (at >= d.size()) break;
        // Each segment needs its own letter; a coordinate pair repeated without one lands in the
        // default branch and fails the test.
        const char op = d[at++];
        const bool rel = op >= 'a';
        switch (op) {
        case 'M':
        case 'm':
        case 'L':
        case 'l': {
            // Separate declarators are evaluated in order, so x is read before y; as arguments of
            // one call the order would not be guaranteed.
            const double px = number(), py = number();
            // The offset goes on absolute coordinates only, since relative ones build on a point
            // that has it. With dx = 5 and dy = 0, "M 1 2 l 3 4" gives 6,2 and then 9,6.
            x = rel ? x + px : px + dx;
            y = rel ? y + py : py + dy;
            if (op == 'M' || op == 'm') startX = x, startY = y;
            // Clearing bit 0x20 turns a lower-case letter into its capital, so relative and
            // absolute forms compare equal.
            out.push_back({char(op & ~0x20), {x, y}});
            break;
        }
        case 'H':
        case 'h':
            x = rel ? x + number() : number() + dx;
            // Stored as L, so a writer that shortens horizontal lines to H matches one that spells
            // out both coordinates.
            out.push_back({'L', {x, y}});
            break;
        case 'V':
        case 'v':
            y = rel ? y + number() : number() + dy;
            out.push_back({'L', {x, y}});
            break;
        case 'C':
        case 'c': {
            Segment s{'C', {}};
            // All three pairs of a relative curve count from the point before it, so x and y must
            // not move until the loop is done.
            for (int k = 0; k < 3; ++k) {
                const double px = number(), py = number();
                s.points.push_back(rel ? x + px : px + dx);
                s.points.push_back(rel ? y + py : py + dy);
            }
            x = s.points[4];
            y = s.points[5];
            out.push_back(s);
            break;
        }
        case 'Z':
        case 'z':
            out.push_back({'Z', {}});
            // Closing returns the current point to the start of the subpath, from which a relative
            // segment after it counts.
            x = startX;
            y = startY;
            break;
        default: ADD_FAILURE() << "path operator " << op; return out;
        }
    }
    // A move followed by another, or by nothing, draws nothing.
    std::vector<Segment> drawn;
    // "M 0 0 M 5 5 L 6 6 M 9 9" keeps only M 5 5 and L 6 6.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].op != 'M' || (i + 1 < out.size() && out[i + 1].op != 'M')) drawn.push_back(out[i]);
    return drawn;
}

// Whether anything of the item falls on the page, with its stroke reaching margin out.
bool OnPage(const Item& item, int width, int height, double margin = 0.5)
{
    // With no points these extremes stay reversed and the final test is false, so an empty path is
    // never on the page.
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const Segment& s : item.path)
        for (size_t p = 0; p + 1 < s.points.size(); p += 2) {
            left = std::min(left, s.points[p]);
            right = std::max(right, s.points[p]);
            top = std::min(top, s.points[p + 1]);
            bottom = std::max(bottom, s.points[p + 1]);
        }
    return right + margin > 0 && left - margin < width && bottom + margin > 0 && top - margin < height;
}

// The drawn items of a document that fall on the page, in order; a shape whose inside is
// off the page is its outline (cairo leaves out such a fill); texts next to each other
// are one item.
std::vector<Item> Parse(const std::string& svg, int width, int height)
{
    std::vector<Item> items;
    std::map<std::string, std::string> symbols;
    std::vector<std::string> groups;  // style of each open <g>
    bool inDefs = false;
    std::string symbol;
    // Items off the page are dropped before texts are merged, so one lying between two texts does
    // not keep them apart.
    auto add = [&](Item::Kind kind, std::vector<Segment> path) {
        if (path.empty() || !OnPage(Item{kind, path}, width, height)) return;
        // A shape whose right edge is at x = 0 passes with the margin of 0.5 but not with 0, so it
        // becomes a line.
        if (kind == Item::kShape && !OnPage(Item{kind, path}, width, height, 0)) kind = Item::kLine;
        // Merging makes the item count independent of whether text comes as one path or as one
        // <use> per glyph.
        if (kind == Item::kText && !items.empty() && items.back().kind == Item::kText)
            items.back().path.insert(items.back().path.end(), path.begin(), path.end());
        else
            items.push_back({kind, std::move(path)});
    };
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
        if (tag.rfind("<defs", 0) == 0) inDefs = true;
        if (tag.rfind("</defs", 0) == 0) inDefs = false;
        if (tag.rfind("<symbol", 0) == 0) symbol = Attribute(tag, "id");
        // Pushed even when the style is empty, so that each closing tag pops its own group.
        if (tag.rfind("<g", 0) == 0) groups.push_back(Attribute(tag, "style"));
        if (tag.rfind("</g", 0) == 0 && !groups.empty()) groups.pop_back();
        if (tag.rfind("<rect", 0) == 0 && !inDefs) {
            // A missing x or y reads as 0, which is also SVG's default.
            const double x = std::atof(Attribute(tag, "x").c_str()), y = std::atof(Attribute(tag, "y").c_str());
            const double w = std::atof(Attribute(tag, "width").c_str()),
                         h = std::atof(Attribute(tag, "height").c_str());
            // Two opposite corners are enough to compare rectangles.
            add(Item::kGround, {{'M', {x, y}}, {'L', {x + w, y + h}}});
        }
        if (tag.rfind("<path", 0) == 0) {
            // A path in the definitions draws nothing by itself; it is stored under the last
            // symbol id until a <use> places it.
            if (inDefs) {
                symbols[symbol] = Attribute(tag, "d");
                continue;
            }
            std::string style = Attribute(tag, "style");
            if (style.empty() && !groups.empty()) style = groups.back();
            // No fill means a line and full red a shape; any other fill counts as text. This
            // relies on both writers giving colours in percent.
            const Item::Kind kind = style.find("fill:none") != std::string::npos       ? Item::kLine
                                    : style.find("fill:rgb(100%") != std::string::npos ? Item::kShape
                                                                                       : Item::kText;
            add(kind, ParsePath(Attribute(tag, "d")));
        }
        if (tag.rfind("<use", 0) == 0) {
            // The reference is "#" plus the id, and the symbols are stored without the "#".
            const std::string id = Attribute(tag, "xlink:href").substr(1);
            add(Item::kText,
                ParsePath(symbols[id], std::atof(Attribute(tag, "x").c_str()), std::atof(Attribute(tag, "y").c_str())));
        }
    }
    return items;
}

// As with any cairo stream surface, the document is complete only once the surface is finished,
// which has to happen inside PaintWithCairo.
std::string CairoSvg(const SongPaintInput& in, int width, int height)
{
    std::string out;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out, width, height);
    korvanel::test::PaintWithCairo(surface, in, width, height);
    return out;
}

TEST(PictureSvg, GeometryIsThatOfCairosSvgSurface)
{
    const CSong song = MixedSong();
    struct Case {
        const char* path;
        unsigned zoomX, zoomY;
    };
    const Case cases[] = {{"/music/song.mid", 1, 1}, {"/music/ქართული ფაილი.mid", 4, 3}, {"/音楽/曲.mid", 20, 20}};
    for (const Case& c : cases) {
        SongPaintInput in;
        in.song = &song;
        in.path = c.path;
        in.fileSize = 1234;
        in.zoomX = c.zoomX;
        in.zoomY = c.zoomY;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(PictureBytes(in, PictureFormat::kSvg, bytes, error)) << error;
        const std::string ours(bytes.begin(), bytes.end());
        // The search for '>' begins at "<svg", because an XML declaration before it has a '>' of
        // its own.
        const std::string viewBox = Attribute(ours.substr(0, ours.find('>', ours.find("<svg"))), "viewBox");
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(viewBox.c_str(), "0 0 %d %d", &width, &height), 2) << viewBox;

        const std::vector<Item> mine = Parse(ours, width, height),
                                theirs = Parse(CairoSvg(in, width, height), width, height);
        // The loop indexes both lists by one counter, so unequal sizes must stop the test here.
        ASSERT_EQ(mine.size(), theirs.size()) << c.path;
        ASSERT_GT(mine.size(), 150u);
        int differing = 0;
        for (size_t i = 0; i < mine.size(); ++i) {
            const Item &a = mine[i], &b = theirs[i];
            bool same = a.kind == b.kind && a.path.size() == b.path.size();
            const double tolerance = a.kind == Item::kText ? 0.01 : 1e-6;
            // Testing same first ends the loops at the first mismatch and keeps the indexes within
            // both paths when their lengths differ.
            for (size_t s = 0; same && s < a.path.size(); ++s) {
                same = a.path[s].op == b.path[s].op && a.path[s].points.size() == b.path[s].points.size();
                for (size_t p = 0; same && p < a.path[s].points.size(); ++p)
                    same = std::fabs(a.path[s].points[p] - b.path[s].points[p]) <= tolerance;
            }
            // The counter rises for each differing item, but only the first three are reported:
            // five differences give three messages and a total of 5.
            if (!same && ++differing <= 3)
                ADD_FAILURE() << c.path << ": item " << i << " of kind " << a.kind << " differs";
        }
        EXPECT_EQ(differing, 0) << c.path;
    }
}

}  // namespace
