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
#include "view/ops_paint_dc.h"

namespace korvanel {
namespace {

// cairo image surfaces hold at most 32767 pixels a side.
constexpr int kMaxImageSide = 32767;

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

std::string Format(const char* format, int a, int b)
{
    const int length = std::snprintf(nullptr, 0, format, a, b);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

// The extent a paint reaches, measured with the picture's own font on a scratch
// surface (text metrics decide the line height, so they must be the same).
CSize MeasurePaint(const SongPaintInput& in)
{
    Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    Context cr(cairo_create(scratch.get()));
    CairoPaintDC dc(cr.get());
    SongPaintState state;
    SongPaintInput measure = in;
    measure.clip = PaintRect{0, 0, 0, 0};  // every event is measured, nothing drawn
    PaintSong(dc, measure, state);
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

bool ExportPicture(const SongPaintInput& in, PictureFormat format, const std::string& path, std::string& error)
{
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
    const CSize extent = MeasurePaint(in);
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
        PaintOnto(image.get(), in, CSize{width, height});
        cairo_surface_flush(image.get());
        status = cairo_surface_write_to_png_stream(image.get(), AppendBytes, &bytes);
    } else {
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
