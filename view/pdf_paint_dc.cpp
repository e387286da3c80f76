// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/pdf_paint_dc.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "view/cairo_paint_dc.h"
#include "view/deflate_parts.h"

namespace korvanel {
namespace {

// Writes the picture as a one-page PDF: each primitive appends operators to one content text in
// call order, while cairo and Pango serve only on a scratch surface, whose own output is thrown
// away, to lay out text and give the curves of ellipses and glyphs. Text notes the glyphs laid
// out, then Define turns each new one into a Type 3 glyph. Finish comes last and only once, since
// it empties the content: it compresses it on several threads, then writes fonts, cross-reference
// table and trailer.
cairo_status_t Discard(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}

// Numbers travel as long long, so a format may hold only %lld or %llX. The result is cut at 63
// characters, so longer bodies, such as the page's, are joined from several calls.
std::string Printed(const char* format, long long a, long long b = 0) __attribute__((format(printf, 1, 0)));
std::string Printed(const char* format, long long a, long long b)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, a, b);
    return std::string(text, size_t(std::clamp(length, 0, int(sizeof text) - 1)));
}

// UTF-8 as UTF-16BE in hexadecimal digits (a ToUnicode map's destination).
std::string Utf16Hex(const std::string& utf8)
{
    std::string hex;
    auto unit = [&](unsigned u) { hex += Printed("%04llX", u); };
    for (size_t i = 0; i < utf8.size();) {
        const auto c = uint8_t(utf8[i]);
        const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // For E3 81 82 the lead byte keeps 3, and two steps of six bits make 0x3042.
        unsigned code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) code = code << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        i += size_t(length);
        if (code >= 0x10000) {
            // Beyond 16 bits a character takes a surrogate pair: U+1D11E gives D834 DD1E.
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return hex.empty() ? "FFFD" : hex;
}

// The document's objects, numbered in the order they are added, and the file.
class Document {
public:
    // A number is given out before its body is written, so objects can name each other in any
    // order. Each one must get its Put before End, or the table would list offset 0 for it.
    int Reserve()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size());
    }
    void Put(int number, const std::string& body)
    {
        m_offsets[size_t(number - 1)] = m_file.size();
        m_file += Printed("%lld 0 obj\n", number) + body + "\nendobj\n";
    }
    void PutStream(int number, const std::string& dictionary, const std::string& data)
    {
        // Length counts the data alone, without the line break before endstream.
        Put(number, "<< /Length " + std::to_string(data.size()) + dictionary + " >>\nstream\n" + data + "\nendstream");
    }
    std::string& File() { return m_file; }
    void End(int root)
    {
        const size_t xref = m_file.size();
        m_file += Printed("xref\n0 %lld\n0000000000 65535 f \n", (long long)(m_offsets.size() + 1));
        // Each entry must be exactly 20 bytes, so the blank before the line break is needed.
        // Object 0 heads the free list, hence the + 1 in the counts.
        for (size_t offset : m_offsets) m_file += Printed("%010lld 00000 n \n", (long long)offset);
        m_file += Printed("trailer\n<< /Size %lld /Root %lld 0 R >>\n", (long long)(m_offsets.size() + 1), root);
        m_file += Printed("startxref\n%lld\n%%%%EOF\n", (long long)xref);
    }

private:
    std::string m_file = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
    std::vector<size_t> m_offsets;
};

}  // namespace

PdfPaintDC::PdfPaintDC(int width, int height, size_t primitives)
    : m_width(width), m_height(height),
      // Pango leaves out the glyphs it finds off the surface: one larger than any picture.
      m_scratchSurface(cairo_pdf_surface_create_for_stream(Discard, nullptr, 4e6, 4e6)),
      m_scratch(cairo_create(m_scratchSurface))
{
    m_content.reserve(256 + primitives * 80);  // an ellipse takes 70 to 80 bytes
    // The page's y grows downward, as the painter's; pens as cairo's defaults.
    m_content += Printed("1 0 0 -1 0 %lld cm\n0 G 1 w 0 J 0 j 10 M\n", height);
    Fill(255);
    m_content += Printed("0 0 %lld %lld re f\n", width, height);
}

PdfPaintDC::~PdfPaintDC()
{
    for (auto& [size, path] : m_ellipses) cairo_path_destroy(path);
    for (cairo_scaled_font_t* font : m_held) cairo_scaled_font_destroy(font);
    cairo_destroy(m_scratch);
    cairo_surface_finish(m_scratchSurface);
    cairo_surface_destroy(m_scratchSurface);
}

void PdfPaintDC::Put(const char* text)
{
    m_content += text;
}

void PdfPaintDC::Fill(int grey)
{
    // The content never saves or restores the graphics state, so m_fill stays equal to the fill
    // colour in force at this point, and a repeat can be left out.
    if (grey == m_fill) return;
    m_fill = grey;
    Put(grey ? "1 g\n" : "0 g\n");
}

// Whole and half pixels by hand; the rest (curve points and glyph outlines, multiples of
// 1/256 as cairo keeps them) in the shortest fixed form that reads back exactly.
void PdfPaintDC::Number(std::string& out, double value)
{
    char text[64];
    const double twice = value * 2;
    // Below 1e15 the doubled value converts to long long exactly. 12.5 gives 25 halves, written as
    // 12 and .5; for -0.5 the division yields 0, so the sign is set by hand.
    if (std::fabs(twice) < 1e15 && twice == std::trunc(twice)) {
        const long long halves = (long long)twice;
        if (halves < 0 && halves > -2) out += '-';  // -0.5
        out.append(text, std::to_chars(text, text + sizeof text, halves / 2).ptr);
        if (halves % 2) out += ".5";
        return;
    }
    // PDF numbers have no exponents, hence the fixed form; to_chars writes a point in any locale,
    // where printf might write a comma.
    const auto [end, failed] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (failed == std::errc())
        out.append(text, end);
    else
        out += '0';  // no coordinate of a picture is that large
}

void PdfPaintDC::Point(double x, double y, const char* op)
{
    Number(x);
    Put(' ');
    Number(y);
    Put(' ');
    Put(op);
}

void PdfPaintDC::Line(int x1, int y1, int x2, int y2)
{
    // The stroke needs no colour here: the constructor's 0 G is never changed.
    Point(x1 + 0.5, y1 + 0.5, "m ");
    Point(x2 + 0.5, y2 + 0.5, "l S\n");
}

void PdfPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Fill(255);
    // An empty operator leaves the two numbers standing as operands; width and height follow
    // before re. A box from 10 to 20 gives a corner at 10.5 and a width of 9.
    Point(left + 0.5, top + 0.5, "");
    Number(right - left - 1);
    Put(' ');
    Number(bottom - top - 1);
    Put(" re B\n");
}

void PdfPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // A zero radius would put m_scratch in an error state, and it serves all later ellipses and
    // glyphs.
    if (right - left - 1 <= 0 || bottom - top - 1 <= 0) return;
    // cairo's path at (0, 0): its points are multiples of 1/256 round a centre on whole or
    // half pixels, so moved by whole pixels they are the ones cairo makes at (left, top).
    auto [it, added] = m_ellipses.try_emplace({right - left, bottom - top}, nullptr);
    // The path is built once per size. Clearing the scratch path before and after keeps it apart
    // from the glyph outlines made on the same context.
    if (added) {
        cairo_new_path(m_scratch);
        AppendMarkEllipse(m_scratch, 0, 0, right - left, bottom - top);
        it->second = cairo_copy_path(m_scratch);
        cairo_new_path(m_scratch);
    }
    const cairo_path_t* path = it->second;
    // cairo_copy_path reports failure in the path's status, not by a null pointer; the ellipse is
    // then left out.
    if (path->status != CAIRO_STATUS_SUCCESS) return;
    Fill(255);
    // length counts the header and its points, so it leads to the next header: 2 for a move, 4 for
    // a curve, 1 for a close.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        if (d->header.type == CAIRO_PATH_MOVE_TO) Point(d[1].point.x + left, d[1].point.y + top, "m ");
        if (d->header.type == CAIRO_PATH_LINE_TO) Point(d[1].point.x + left, d[1].point.y + top, "l ");
        if (d->header.type == CAIRO_PATH_CLOSE_PATH) Put("h ");
        if (d->header.type == CAIRO_PATH_CURVE_TO) {
            Point(d[1].point.x + left, d[1].point.y + top, "");
            Point(d[2].point.x + left, d[2].point.y + top, "");
            Point(d[3].point.x + left, d[3].point.y + top, "c ");
        }
    }
    Put("B\n");
}

// The glyph's Type 3 font and code, defining it on first use: its outline (cairo's, in
// the page's pixels) in glyph space, whose y grows upward.
std::pair<int, int> PdfPaintDC::Define(cairo_scaled_font_t* font, unsigned long glyph, const std::string& characters)
{
    auto [it, added] = m_glyphs.try_emplace(GlyphKey{font, glyph});
    if (!added) return it->second;
    // Codes are one byte, so a font is full at 256 glyphs and the 257th opens the next one.
    if (m_fonts.empty() || m_fonts.back().glyphs.size() == 256) m_fonts.emplace_back();
    Glyph& g = m_fonts.back().glyphs.emplace_back();
    g.characters = characters;
    cairo_glyph_t one{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(font, &one, 1, &extents);
    g.advance = extents.x_advance;
    cairo_new_path(m_scratch);
    cairo_set_scaled_font(m_scratch, font);
    cairo_glyph_path(m_scratch, &one, 1);
    cairo_path_t* path = cairo_copy_path(m_scratch);
    cairo_new_path(m_scratch);
    std::string outline;
    double left = 0, bottom = 0, right = 0, top = 0;
    bool any = false;
    auto point = [&](double x, double y) {
        // cairo's y grows downward, so the sign is turned before the box and the outline take it.
        y = -y;
        // The first point sets all four sides; starting from 0 would pull the origin into the box
        // of a glyph that lies apart from it.
        if (!any || x < left) left = x;
        if (!any || x > right) right = x;
        if (!any || y < bottom) bottom = y;
        if (!any || y > top) top = y;
        any = true;
        Number(outline, x);
        outline += ' ';
        Number(outline, y);
        outline += ' ';
    };
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            point(d[1].point.x, d[1].point.y);
            outline += "m\n";
            break;
        case CAIRO_PATH_LINE_TO:
            point(d[1].point.x, d[1].point.y);
            outline += "l\n";
            break;
        case CAIRO_PATH_CURVE_TO:
            for (int k = 1; k <= 3; ++k) point(d[k].point.x, d[k].point.y);
            outline += "c\n";
            break;
        case CAIRO_PATH_CLOSE_PATH: outline += "h\n"; break;
        }
    }
    cairo_path_destroy(path);
    // d1: the width and the box; the glyph then takes the text's colour.
    std::string head;
    // Rounding outward keeps the outline inside the box and makes its four numbers whole; Finish
    // reads them back from this head.
    for (double v : {g.advance, 0.0, std::floor(left), std::floor(bottom), std::ceil(right), std::ceil(top)}) {
        Number(head, v);
        head += ' ';
    }
    // A glyph with no points, such as a space, gets no fill operator.
    g.outline = head + "d1\n" + outline + (any ? "f\n" : "");
    // Both indexes count from 0, and the second is the glyph's code: the first glyph of the third
    // font is 2, 0.
    it->second = {int(m_fonts.size()) - 1, int(m_fonts.back().glyphs.size()) - 1};
    return it->second;
}

void PdfPaintDC::Text(int x, int y, const std::string& text)
{
    struct Seen {
        cairo_scaled_font_t* font;
        unsigned long glyph;
        double x, y;
        std::string characters;
    };
    std::vector<Seen> seen;
    std::string boxes;
    // Only noted while Pango lays out (its lock is held); defined after.
    m_text.Glyphs(m_scratch, x, y, text,
                  [&](cairo_scaled_font_t* font, unsigned long glyph, double gx, double gy, double advance,
                      const std::string& characters) {
                      if (!font) {  // a character no font has: an empty box, as Pango draws one
                          Number(boxes, gx + 1.5);
                          boxes += ' ';
                          Number(boxes, gy - kPictureFontSize * 0.75 + 0.5);
                          boxes += ' ';
                          Number(boxes, std::max(1.0, advance - 3));
                          boxes += ' ';
                          Number(boxes, kPictureFontSize * 0.75 - 1);
                          boxes += " re S\n";
                          return;
                      }
                      // insert is true only for a font not held yet, so each gets one reference,
                      // which the destructor gives back.
                      if (m_held.insert(font).second)
                          cairo_scaled_font_reference(font);  // its address names its glyphs
                      seen.push_back({font, glyph, gx, gy, characters});
                  });
    // Path operators may not stand between BT and ET, so the boxes go in before.
    m_content += boxes;
    if (seen.empty()) return;
    Fill(0);
    Put("BT\n");
    // No font has index -1, so the first glyph always sets its font, whatever an earlier text
    // left.
    int font = -1;
    for (const Seen& s : seen) {
        const auto [type3, code] = Define(s.font, s.glyph, s.characters);
        if (type3 != font) {
            font = type3;
            // Size 1 with the font's identity matrix makes one glyph unit one pixel.
            m_content += Printed("/F%lld 1 Tf\n", font);
        }
        // The -1 undoes the page's flip so glyphs stand upright. Each glyph has its full matrix,
        // so its place comes from Pango and not from the advance of the one before.
        Put("1 0 0 -1 ");
        Point(s.x, s.y, "Tm ");
        m_content += Printed("<%02llX> Tj\n", code);
    }
    Put("ET\n");
}

bool PdfPaintDC::Finish(std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    try {
        Document doc;
        // The order fixes the numbers: catalog 1, pages 2, page 3, content 4, and the fonts from 5
        // on.
        const int catalog = doc.Reserve(), pages = doc.Reserve(), page = doc.Reserve(), content = doc.Reserve();
        std::string fonts;
        std::vector<std::pair<int, const Font*>> fontObjects;
        for (size_t f = 0; f < m_fonts.size(); ++f) {
            const int number = doc.Reserve();
            fonts += Printed("/F%lld %lld 0 R ", (long long)f, number);
            fontObjects.push_back({number, &m_fonts[f]});
        }
        doc.Put(catalog, Printed("<< /Type /Catalog /Pages %lld 0 R >>", pages));
        doc.Put(pages, Printed("<< /Type /Pages /Kids [ %lld 0 R ] /Count 1 >>", page));
        doc.Put(page, Printed("<< /Type /Page /Parent %lld 0 R /MediaBox [ 0 0 ", pages) +
                          Printed("%lld %lld ]", m_width, m_height) +
                          Printed(" /Contents %lld 0 R /Resources << /Font << ", content) + fonts + ">> >> >>");

        std::vector<uint8_t> packed;
        if (!DeflateOnThreads(reinterpret_cast<const uint8_t*>(m_content.data()), m_content.size(), 1,
                              Z_DEFAULT_STRATEGY, DeflateThreads(), size_t(512) << 10, packed)) {
            error = "The PDF file could not be compressed (zlib failed).";
            return false;
        }
        // Swapping frees the memory at once, before the rest of the file is put together.
        std::string().swap(m_content);
        doc.PutStream(content, " /Filter /FlateDecode", std::string(packed.begin(), packed.end()));

        for (const auto& [number, font] : fontObjects) {
            const int procs = doc.Reserve(), toUnicode = doc.Reserve();
            std::string names, widths, map;
            double left = 0, bottom = 0, right = 0, top = 0;
            for (size_t code = 0; code < font->glyphs.size(); ++code) {
                const Glyph& g = font->glyphs[code];
                const int proc = doc.Reserve();
                doc.PutStream(proc, "", g.outline);
                names += Printed("/g%lld %lld 0 R ", (long long)code, proc);
                Number(widths, g.advance);
                widths += ' ';
                // A bfchar block may hold at most 100 entries: 150 glyphs make one of 100, closed
                // after code 99, and one of 50, closed after code 149.
                if (code % 100 == 0)
                    map += Printed("%lld beginbfchar\n", (long long)std::min<size_t>(100, font->glyphs.size() - code));
                map += Printed("<%02llX> <", (long long)code) + Utf16Hex(g.characters) + ">\n";
                if (code % 100 == 99 || code + 1 == font->glyphs.size()) map += "endbfchar\n";
                double l = 0, b = 0, r = 0, t = 0;
                // The skipped words are the advance and the 0 of d1; the four that follow are the
                // box, whole numbers that read alike in any locale.
                std::sscanf(g.outline.c_str(), "%*s %*s %lf %lf %lf %lf", &l, &b, &r, &t);
                left = std::min(left, l), bottom = std::min(bottom, b), right = std::max(right, r),
                top = std::max(top, t);
            }
            doc.Put(procs, "<< " + names + ">>");
            doc.PutStream(toUnicode, "",
                          "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
                              map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
            std::string differences;
            // These names must match those in the CharProcs dictionary; the array starts at code
            // 0, so /g7 is code 7.
            for (size_t code = 0; code < font->glyphs.size(); ++code)
                differences += Printed("/g%lld ", (long long)code);
            std::string box;
            for (double v : {left, bottom, right, top}) {
                Number(box, v);
                box += ' ';
            }
            // LastChar cannot fall below 0: Define opens a font only to add a glyph to it.
            doc.Put(number, "<< /Type /Font /Subtype /Type3 /FontBBox [ " + box + "] /FontMatrix [ 1 0 0 1 0 0 ]" +
                                Printed(" /CharProcs %lld 0 R", procs) +
                                " /Encoding << /Type /Encoding /Differences [ 0 " + differences + "] >>" +
                                Printed(" /FirstChar 0 /LastChar %lld", (long long)font->glyphs.size() - 1) +
                                " /Widths [ " + widths + "]" + Printed(" /ToUnicode %lld 0 R", toUnicode) +
                                " /Resources << >> >>");
        }
        doc.End(catalog);
        bytes.assign(doc.File().begin(), doc.File().end());
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to write the PDF file.";
        // Drops whatever part of the file was copied, so a failed call leaves bytes empty, as the
        // zlib failure does.
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace korvanel
