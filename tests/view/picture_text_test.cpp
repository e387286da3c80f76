// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's text goes through Pango with font fallback: scripts the picture's face
// lacks still render (no missing-glyph boxes), the marks and lines around the text are
// the pixel device's own, and a name that is not UTF-8 costs the picture nothing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"
#include "view/cairo_text_raster.h"
#include "view/picture_export.h"
#include "view/picture_text.h"
#include "view/raster_paint_dc.h"

using namespace korvanel;
using korvanel::test::Ev;

// Under the leak checker: fontconfig keeps the patterns it was asked for until the
// process ends; those are the library's caches, not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

TEST(PictureText, ScriptsThePicturesFaceLacksComeFromFallbackFonts)
{
    PictureText text;
    for (const char* sample : {"ქართული", "Հայերեն", "ファイル名=トラック#0 (長さ=13 ﾊﾞｲﾄ)", "Division=480"})
        EXPECT_EQ(text.MissingGlyphs(sample), 0) << sample;
    // The count is real: a character no font has is counted.
    EXPECT_EQ(text.MissingGlyphs("a\U0010FFFDb"), 1);
    // The face's own line height whatever the line holds (the header's rows stay put).
    EXPECT_EQ(text.Measure("ქართული").height, text.Measure("W").height);
}

CSong SmallSong()
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 96;
    song.m_wTrackCount = 2;
    for (int t = 0; t < 2; ++t) {
        auto& track = korvanel::test::AddTrack(song, 40 + t);
        for (int i = 0; i < 200; ++i)
            track.m_arrEvents.push_back(i % 4 == 3 ? Ev(5, 0xB0, 7, {100})
                                                   : Ev(i % 2 ? 30 : 0, 0x90, uint8_t(40 + i % 50), {64}));
    }
    return song;
}

// Forwards to a device and notes where each text went.
class TextBoxes : public PaintDC {
public:
    explicit TextBoxes(PaintDC& dc) : m_dc(dc) {}
    void Text(int x, int y, const std::string& text) override
    {
        const TextExtent size = m_dc.MeasureText(text);
        boxes.push_back({x, y, x + size.width, y + size.height});
        m_dc.Text(x, y, text);
    }
    TextExtent MeasureText(const std::string& text) override { return m_dc.MeasureText(text); }
    void Line(int x1, int y1, int x2, int y2) override { m_dc.Line(x1, y1, x2, y2); }
    void Ellipse(int l, int t, int r, int b) override { m_dc.Ellipse(l, t, r, b); }
    void Rectangle(int l, int t, int r, int b) override { m_dc.Rectangle(l, t, r, b); }
    std::vector<PaintRect> boxes;

private:
    PaintDC& m_dc;
};

// Measures as the picture does and draws no text at all.
class MeasureOnly : public TextRasterizer {
public:
    TextExtent Measure(const std::string& text) override { return m_text.Measure(text); }
    void Render(const std::string&, std::vector<uint8_t>& coverage, int& width, int& height) override
    {
        coverage.clear();
        width = height = 0;
    }

private:
    CairoTextRasterizer m_text;
};

TEST(PictureText, AGeorgianNameIsDrawnAndTheMarksAndLinesAroundItAreTheDevicesOwn)
{
    const CSong song = SmallSong();
    korvanel::test::ScratchDir dir;
    SongPaintInput in;
    in.song = &song;
    in.path = "/music/ქართული.mid";
    in.fileSize = 999;
    in.zoomX = 3;
    std::string error;
    ASSERT_TRUE(ExportPicture(in, PictureFormat::kPng, dir / "out.png", error)) << error;
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "out.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);

    MeasureOnly noText;
    RasterPaintDC bare(noText, PaintRect{0, 0, width, height});
    TextBoxes dc(bare);
    SongPaintState state;
    ASSERT_TRUE(PaintSong(dc, in, state));
    ASSERT_FALSE(dc.boxes.empty());
    auto inText = [&](int x, int y) {
        for (const PaintRect& r : dc.boxes)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    int differing = 0, marks = 0, inked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF;
            const uint8_t* rgb = &bare.Rgb()[(size_t(y) * width + x) * 3];
            const uint32_t expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            if (inText(x, y)) {
                inked += pixel != 0xFFFFFF;
                continue;
            }
            differing += pixel != expected;
            marks += expected == 0;
        }
    cairo_surface_destroy(png);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(marks, 1000) << "lanes and marks drawn";
    EXPECT_GT(inked, 500) << "the header lines drawn";
    // The first line's width is Pango's, which has the Georgian letters (narrower than
    // seven boxes of the face's full width).
    PictureText text;
    EXPECT_EQ(state.firstLineWidth, text.Measure("ファイル名=" + in.path).width);
    EXPECT_LT(text.Measure("ქართული").width, text.Measure("あいうえおかき").width);
}

TEST(PictureText, ANameThatIsNotUtf8LeavesTheVectorPicturesWhole)
{
    const CSong song = SmallSong();
    auto svg = [&](const std::string& path) {
        SongPaintInput in;
        in.song = &song;
        in.path = path;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(PictureBytes(in, PictureFormat::kSvg, bytes, error)) << error;
        return std::string(bytes.begin(), bytes.end());
    };
    auto shapes = [](const std::string& text) {
        size_t count = 0;
        for (size_t at = 0; (at = text.find("<path", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    const size_t whole = shapes(svg("/music/x.mid"));
    EXPECT_GT(whole, 400u);
    EXPECT_EQ(shapes(svg("/music/\xFF.mid")), whole);
}

}  // namespace
