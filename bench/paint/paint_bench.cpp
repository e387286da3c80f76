// SPDX-License-Identifier: GPL-3.0-or-later
// Painting a song of 1,000,000 events (16 tracks, division 480): a full repaint of the
// visible window region (1280 x 1000 at the top left, as the screen's update region)
// onto a cairo image surface, the rasteriser the GTK 3 window draws with; the same
// repaint through a device that only counts; and the extent pass (every event, nothing
// in the region).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

#include "bench/paint/million_song.h"
#include "view/cairo_paint_dc.h"
#include "view/raster_paint_dc.h"
#include "view/song_painter.h"

namespace {

using namespace korvanel;

const CSong& Song()
{
    static const CSong song = MakeMillionEventSong();
    return song;
}

class CountingDC : public PaintDC {
public:
    void Text(int, int, const std::string&) override { ++calls; }
    TextExtent MeasureText(const std::string& text) override { return {int(text.size()) * 7, 14}; }
    void Line(int, int, int, int) override { ++calls; }
    void Ellipse(int, int, int, int) override { ++calls; }
    void Rectangle(int, int, int, int) override { ++calls; }
    long calls = 0;
};

SongPaintInput Input(std::optional<PaintRect> clip)
{
    SongPaintInput in;
    in.song = &Song();
    in.path = "/home/user/music/a long song.mid";
    in.fileSize = 4'000'000;
    in.clip = clip;
    return in;
}

constexpr PaintRect kVisible{0, 0, 1280, 1000};

void BM_VisibleRepaintCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1000);
    cairo_t* cr = cairo_create(surface);
    if (state.range(0) == 0) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const SongPaintInput in = Input(kVisible);
    long marks = 0;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        CairoPaintDC dc(cr);
        SongPaintState paint;
        PaintSong(dc, in, paint);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(paint.nMaxY);
    }
    CountingDC counter;
    SongPaintState paint;
    PaintSong(counter, in, paint);
    marks = counter.calls;
    state.counters["primitives"] = double(marks);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
// Argument: 0 aliased (as the window draws), 1 antialiased.
BENCHMARK(BM_VisibleRepaintCairo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Text masks as a font would give them (7 x 14 cells, a third of the pixels covered);
// the window's rasterizer renders them with its font instead.
class BoxText : public TextRasterizer {
public:
    TextExtent Measure(const std::string& text) override { return {int(text.size()) * 7, 14}; }
    void Render(const std::string& text, std::vector<uint8_t>& coverage, int& width, int& height) override
    {
        width = int(text.size()) * 7;
        height = 14;
        coverage.assign(size_t(width) * height, 0);
        for (size_t i = 0; i < coverage.size(); i += 3) coverage[i] = 255;
    }
};

// The window's path: the painter into the region's pixel buffer (what the canvas then
// shows as one bitmap).
void BM_VisibleRepaintRaster(benchmark::State& state)
{
    BoxText text;
    const SongPaintInput in = Input(kVisible);
    for (auto _ : state) {
        RasterPaintDC dc(text, kVisible);
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(dc.Rgb().data());
    }
}
BENCHMARK(BM_VisibleRepaintRaster)->Unit(benchmark::kMillisecond);

void BM_VisibleRepaintCountingDC(benchmark::State& state)
{
    const SongPaintInput in = Input(kVisible);
    for (auto _ : state) {
        CountingDC dc;
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(dc.calls);
    }
}
BENCHMARK(BM_VisibleRepaintCountingDC)->Unit(benchmark::kMillisecond);

void BM_ExtentPass(benchmark::State& state)
{
    const SongPaintInput in = Input(PaintRect{0, 0, 0, 0});
    for (auto _ : state) {
        CountingDC dc;
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(paint.nMaxX);
    }
    state.counters["events"] = 1e6;
}
BENCHMARK(BM_ExtentPass)->Unit(benchmark::kMillisecond);

void BM_WholePictureCountingDC(benchmark::State& state)
{
    const SongPaintInput in = Input(std::nullopt);
    for (auto _ : state) {
        CountingDC dc;
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(dc.calls);
    }
}
BENCHMARK(BM_WholePictureCountingDC)->Unit(benchmark::kMillisecond);

// The window's path as it runs now: with the paint index, visiting only the events
// whose marks can reach the region. Argument: events a track (16 tracks): 1 M and 27 M
// events in all, the sizes of the 4 MB and the 100 MB files.
const CSong& SongOf(size_t perTrack)
{
    static size_t built = 0;
    static CSong song;
    if (built != perTrack) {
        song = MakeEventSong(perTrack);
        built = perTrack;
    }
    return song;
}

void BM_VisibleRepaintRasterIndexed(benchmark::State& state)
{
    BoxText text;
    SongPaintInput in = Input(kVisible);
    in.song = &SongOf(size_t(state.range(0)));
    SongPaintIndex index;
    {
        CountingDC dc;
        SongPaintState paint;
        in.index = &index;
        PaintSong(dc, in, paint);  // builds the index and measures the extents once
    }
    for (auto _ : state) {
        RasterPaintDC dc(text, kVisible);
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(dc.Rgb().data());
    }
    state.counters["events"] = double(state.range(0)) * 16;
}
BENCHMARK(BM_VisibleRepaintRasterIndexed)->Arg(62500)->Arg(1711114)->Unit(benchmark::kMillisecond);

// What the first paint after a load (or a zoom to a new factor) adds: the index over
// every event, then the extent pass over the drawable ones.
void BM_IndexAndExtent(benchmark::State& state)
{
    SongPaintInput in = Input(kVisible);
    in.song = &SongOf(size_t(state.range(0)));
    for (auto _ : state) {
        SongPaintIndex index;
        in.index = &index;
        CountingDC dc;
        SongPaintState paint;
        PaintSong(dc, in, paint);
        benchmark::DoNotOptimize(paint.nMaxX);
    }
    state.counters["events"] = double(state.range(0)) * 16;
}
BENCHMARK(BM_IndexAndExtent)->Arg(62500)->Arg(1711114)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
