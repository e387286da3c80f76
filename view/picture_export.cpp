// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/picture_export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "document/file_io.h"
#include "view/cairo_text_raster.h"
#include "view/ops_paint_dc.h"
#include "view/pdf_paint_dc.h"
#include "view/picture_png.h"
#include "view/raster_paint_dc.h"
#include "view/svg_paint_dc.h"

namespace korvanel {
namespace {

// cairo image surfaces hold at most 32767 pixels a side.
constexpr int kMaxImageSide = 32767;
// The most primitives an SVG or PDF picture is made of.
constexpr size_t kMaxVectorPrimitives = 200000;

std::string FormatCount(const char* format, size_t a, size_t b) __attribute__((format(printf, 1, 0)));
std::string FormatCount(const char* format, size_t a, size_t b)
{
    const int length = std::snprintf(nullptr, 0, format, a, b);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

std::string Format(const char* format, int a, int b)
{
    const int length = std::snprintf(nullptr, 0, format, a, b);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

// A paint that draws nothing: text measured with the picture's own font (text metrics
// decide the line height, so they must be the same), primitives counted.
class MeasuringDC : public PaintDC {
public:
    void Text(int, int, const std::string&) override { ++primitives; }
    TextExtent MeasureText(const std::string& text) override { return m_text.Measure(text); }
    void Line(int, int, int, int) override { ++primitives; }
    void Ellipse(int, int, int, int) override { ++primitives; }
    void Rectangle(int, int, int, int) override { ++primitives; }
    size_t primitives = 0;

private:
    CairoTextRasterizer m_text;
};

// The extent a paint reaches and the number of primitives it draws.
CSize MeasurePaint(const SongPaintInput& in, size_t& primitives)
{
    MeasuringDC dc;
    SongPaintState state;
    PaintSong(dc, in, state);
    primitives = dc.primitives;
    return ExtentFromMaxima(state.nMaxX, state.nMaxY);
}

}  // namespace

bool PictureFormatFromPath(const std::string& path, PictureFormat& format)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "ops")
        format = PictureFormat::kOps;
    else if (ext == "png")
        format = PictureFormat::kPng;
    else if (ext == "svg")
        format = PictureFormat::kSvg;
    else if (ext == "pdf")
        format = PictureFormat::kPdf;
    else
        return false;
    return true;
}

std::string OpsText(const SongPaintInput& in)
{
    RecordingPaintDC dc;
    SongPaintState state;
    PaintSong(dc, in, state);
    std::string text = Format("metrics %d %d\n", state.nLineHeight, state.firstLineWidth);
    for (const PaintOp& op : dc.Ops()) text += op.ToString() + "\n";
    const CSize extent = ExtentFromMaxima(state.nMaxX, state.nMaxY);
    text += Format("extent %d %d\n", extent.cx, extent.cy);
    return text;
}

bool ExportPicture(const SongPaintInput& in, PictureFormat format, const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    return PictureBytes(in, format, bytes, error) && WriteFileAtomic(path, bytes, error);
}

bool PictureBytes(const SongPaintInput& input, PictureFormat format, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    // One index for the measuring paint and the drawing ones: each visits only the
    // events that can be drawn.
    SongPaintIndex index;
    SongPaintInput in = input;
    if (!in.index) in.index = &index;
    if (format == PictureFormat::kOps) {
        const std::string text = OpsText(in);
        bytes.assign(text.begin(), text.end());
        return true;
    }
    size_t primitives = 0;
    const CSize extent = MeasurePaint(in, primitives);
    const int width = std::max(1, int(extent.cx)), height = std::max(1, int(extent.cy));
    if (format == PictureFormat::kPng) {
        if (width > kMaxImageSide || height > kMaxImageSide) {
            error = Format(
                "The picture is %d x %d pixels, too large for a PNG image (at most 32767 a side); "
                "write an SVG or PDF file instead.",
                width, height);
            return false;
        }
        return PicturePng(in, width, height, bytes, error);
    }
    // Vector files are written as they are painted, but viewers take long over more
    // shapes than this.
    if (primitives > kMaxVectorPrimitives) {
        error = FormatCount(
            "The picture has %zu marks, lines and texts; an SVG or PDF file is written with at "
            "most %zu (viewers take long over more); write a PNG file instead.",
            primitives, kMaxVectorPrimitives);
        return false;
    }
    if (format == PictureFormat::kSvg) {
        SvgPaintDC dc(bytes, width, height, primitives);
        SongPaintState state;
        PaintSong(dc, in, state);
        dc.Finish();
        return true;
    }
    PdfPaintDC dc(width, height, primitives);
    SongPaintState state;
    PaintSong(dc, in, state);
    return dc.Finish(bytes, error);
}

}  // namespace korvanel
