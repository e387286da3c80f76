// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/picture_png.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "view/cairo_text_raster.h"
#include "view/png_encoder.h"
#include "view/raster_paint_dc.h"

namespace korvanel {
namespace {

// The masks of the picture's texts, each made once (on whichever thread asks first) and
// handed to every band: the bands' threads share one Pango rasterizer behind a lock.
class SharedTextMasks : public TextRasterizer {
public:
    TextExtent Measure(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        return m_text.Measure(text);
    }
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override
    {
        std::lock_guard lock(m_mutex);
        // Only the first request for a text adds an entry and renders it. The lock is held until
        // the mask is filled, so a second thread asking for the same text waits instead of copying
        // an empty mask.
        auto [it, added] = m_masks.try_emplace(text);
        Mask& mask = it->second;
        if (added) m_text.Render(text, mask.coverage, mask.width, mask.height);
        coverage = mask.coverage;
        width = mask.width;
        height = mask.height;
    }

private:
    struct Mask {
        std::vector<uint8_t> coverage;
        int width = 0, height = 0;
    };
    std::mutex m_mutex;
    CairoTextRasterizer m_text;
    std::map<std::string, Mask> m_masks;
};

}  // namespace

bool PicturePng(const SongPaintInput& in, int width, int height, std::vector<uint8_t>& bytes, std::string& error)
{
    SharedTextMasks text;
    const unsigned threads = PngThreads();
    std::vector<std::unique_ptr<RasterPaintDC>> devices;
    // One device per worker index, so no two workers paint into the same pixels; the empty
    // rectangle stands until Reset gives the band.
    for (unsigned t = 0; t < threads; ++t) devices.push_back(std::make_unique<RasterPaintDC>(text, PaintRect{}));
    std::atomic<bool> coloured{false};
    // Captured by reference: setting it to 3 below switches the same lambda from gray to RGB rows.
    int channels = 1;
    const PngRowSource bands = [&](unsigned worker, int from, int to, uint8_t* out) {
        RasterPaintDC& dc = *devices[worker];
        const PaintRect band{0, from, width, to};
        dc.Reset(band);
        // A copy for each band, since the clip differs between bands painted at the same time.
        SongPaintInput bandInput = in;
        bandInput.clip = band;
        SongPaintState state;
        PaintSong(dc, bandInput, state);
        const std::vector<uint8_t>& rgb = dc.Rgb();
        if (channels == 3) {
            std::copy(rgb.begin(), rgb.end(), out);
            return;
        }
        // Stays zero only while each pixel has equal components: 200,200,200 adds 0, but
        // 200,200,201 adds 200 ^ 201 = 1.
        unsigned differs = 0;
        for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
            const uint8_t* p = &rgb[i * 3];
            differs |= unsigned(p[0] ^ p[1]) | unsigned(p[0] ^ p[2]);
            out[i] = p[0];
        }
        // Bands only ever set the flag, so their finishing order does not matter.
        if (differs) coloured = true;
    };
    if (!EncodePng(PngFormat{width, height, 1}, bands, threads, bytes, error)) return false;
    // Colour is known only after the gray pass, so a coloured picture is painted and encoded a
    // second time.
    if (!coloured) return true;
    channels = 3;
    return EncodePng(PngFormat{width, height, 3}, bands, threads, bytes, error);
}

}  // namespace korvanel
