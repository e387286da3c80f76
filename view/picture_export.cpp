// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/picture_export.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "document/file_io.h"
#include "view/cairo_paint_dc.h"
#include "view/cairo_text_raster.h"
#include "view/ops_paint_dc.h"
#include "view/raster_paint_dc.h"

namespace korvanel {
namespace {

// cairo image surfaces hold at most 32767 pixels a side.
constexpr int kMaxImageSide = 32767;
// The most primitives an SVG or PDF picture is made of (about 0.5 GB while cairo holds them).
constexpr size_t kMaxVectorPrimitives = 200000;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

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

// Paints the picture onto target, on a white ground.
void PaintOnto(cairo_surface_t* target, const SongPaintInput& in, const CSize& extent)
{
    Context cr(cairo_create(target));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_rectangle(cr.get(), 0, 0, extent.cx, extent.cy);
    cairo_fill(cr.get());
    CairoPaintDC dc(cr.get());
    SongPaintState state;
    PaintSong(dc, in, state);
}

// Paints the picture into an image surface through the screen's pixel device, a band
// of rows at a time (the band's buffer is all the memory it adds to the image's).
void RasterOnto(cairo_surface_t* image, const SongPaintInput& in)
{
    constexpr int kBandRows = 256;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    CairoTextRasterizer text;
    for (int top = 0; top < height; top += kBandRows) {
        const PaintRect band{0, top, width, std::min(height, top + kBandRows)};
        RasterPaintDC dc(text, band);
        SongPaintInput bandInput = in;
        bandInput.clip = band;
        SongPaintState state;
        PaintSong(dc, bandInput, state);
        const uint8_t* rgb = dc.Rgb().data();
        for (int y = band.top; y < band.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
            for (int x = 0; x < width; ++x, rgb += 3) row[x] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        }
    }
    cairo_surface_mark_dirty(image);
}

}  // namespace

bool PictureFormatFromPath(const std::string& path, PictureFormat& format)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "ops") format = PictureFormat::kOps;
    else if (ext == "png") format = PictureFormat::kPng;
    else if (ext == "svg") format = PictureFormat::kSvg;
    else if (ext == "pdf") format = PictureFormat::kPdf;
    else return false;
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

bool ExportPicture(const SongPaintInput& input, PictureFormat format, const std::string& path, std::string& error)
{
    // One index for the measuring paint and the drawing ones: each visits only the
    // events that can be drawn.
    SongPaintIndex index;
    SongPaintInput in = input;
    if (!in.index) in.index = &index;
    std::vector<uint8_t> bytes;
    return PictureBytes(in, format, bytes, error) && WriteFileAtomic(path, bytes, error);
}

bool PictureBytes(const SongPaintInput& in, PictureFormat format, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    if (format == PictureFormat::kOps) {
        const std::string text = OpsText(in);
        bytes.assign(text.begin(), text.end());
        return true;
    }
    size_t primitives = 0;
    const CSize extent = MeasurePaint(in, primitives);
    const int width = std::max(1, int(extent.cx)), height = std::max(1, int(extent.cy));
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (format == PictureFormat::kPng) {
        if (width > kMaxImageSide || height > kMaxImageSide) {
            error = Format("The picture is %d x %d pixels, too large for a PNG image (at most 32767 a side); "
                           "write an SVG or PDF file instead.",
                           width, height);
            return false;
        }
        Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        if (cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS) RasterOnto(image.get(), in);
        status = cairo_surface_write_to_png_stream(image.get(), AppendBytes, &bytes);
    } else {
        // cairo keeps every shape of a vector page until the page is finished, about
        // 2.5 KB each: beyond this many a PNG is the form that fits in memory.
        if (primitives > kMaxVectorPrimitives) {
            error = FormatCount("The picture has %zu marks, lines and texts; an SVG or PDF file is written with at "
                                "most %zu (each takes cairo about 2.5 KB of memory until the file is complete); "
                                "write a PNG file instead.",
                                primitives, kMaxVectorPrimitives);
            return false;
        }
        Surface vector(format == PictureFormat::kSvg
                           ? cairo_svg_surface_create_for_stream(AppendBytes, &bytes, width, height)
                           : cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, width, height));
        PaintOnto(vector.get(), in, CSize{width, height});
        cairo_surface_finish(vector.get());
        status = cairo_surface_status(vector.get());
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("The picture could not be made: ") + cairo_status_to_string(status) + ".";
        return false;
    }
    return true;
}

}  // namespace korvanel
