// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG picture is painted by the screen's pixel device: every pixel is the one that
// device gives the whole picture in one area (the export paints it in bands of rows).
// Vector pictures past the stated size are refused in plain words.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"
#include "view/cairo_text_raster.h"
#include "view/picture_export.h"
#include "view/raster_paint_dc.h"

using namespace korvanel;
using korvanel::test::Ev;

// Under the leak checker: fontconfig keeps the patterns cairo asked it for until the
// process ends; those are the library's caches, not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// The modulus keeps the note within MIDI's 0 to 127: in track 3, event 18 gives 18 * 7 + 3 = 129,
// which becomes 1. Every fifth event, starting with i = 4, is a control change instead of a note.
CSong TallSong()
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 96;
    song.m_wTrackCount = 7;
    for (int t = 0; t < 7; ++t) {
        auto& track = korvanel::test::AddTrack(song, 100 + t);
        for (int i = 0; i < 3000; ++i)
            track.m_arrEvents.push_back(i % 5 == 4 ? Ev(7, 0xB0, 7, {100})
                                                   : Ev(i % 3 ? 13 : 0, 0x90, uint8_t((i * 7 + t) % 128), {64}));
    }
    return song;
}

TEST(PicturePng, PixelsAreThoseOfTheScreensDeviceForTheWholePicture)
{
    const CSong song = TallSong();
    korvanel::test::ScratchDir dir;
    // Only the vertical zoom varies, so the bands are checked at two different row scales.
    for (unsigned zoomY : {1u, 3u}) {
        SongPaintInput in;
        in.song = &song;
        in.path = "/music/tall.mid";
        in.fileSize = 4321;
        in.zoomX = 2;
        in.zoomY = zoomY;
        std::string error;
        ASSERT_TRUE(ExportPicture(in, PictureFormat::kPng, dir / "out.png", error)) << error;

        cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "out.png").c_str());
        // On failure cairo hands back an error surface, not null, so the status is checked before
        // the size is read.
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
        ASSERT_GT(height, 600) << "more than one band of rows";

        CairoTextRasterizer text;
        RasterPaintDC screen(text, PaintRect{0, 0, width, height});
        SongPaintState state;
        // Set after the export has run, so this clip serves only the direct paint; the next turn
        // starts from a new input.
        in.clip = PaintRect{0, 0, width, height};
        ASSERT_TRUE(PaintSong(screen, in, state));
        // The maxima are filled in by PaintSong, so the extent can be worked out only after it.
        const CSize extent = ExtentFromMaxima(state.nMaxX, state.nMaxY);
        EXPECT_EQ(width, extent.cx);
        EXPECT_EQ(height, extent.cy);

        const unsigned char* data = cairo_image_surface_get_data(png);
        // The stride is in bytes and may exceed four times the width, so rows are found by bytes
        // before the cast to pixels.
        const int stride = cairo_image_surface_get_stride(png);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The mask drops the top byte, which is alpha or unused: 0xFF102030 becomes
                // 0x102030, the value the bytes 10, 20, 30 (hex) are packed into below.
                const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF;
                const uint8_t* rgb = &screen.Rgb()[(size_t(y) * width + x) * 3];
                if (pixel != (uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2])) ++differing;
            }
        EXPECT_EQ(differing, 0) << "zoom y " << zoomY;
        cairo_surface_destroy(png);
    }
}

TEST(PicturePng, VectorPicturesPastTheLimitAreRefusedAndNothingIsWritten)
{
    CSong song;
    song.m_wDivision = 480;
    auto& track = korvanel::test::AddTrack(song, 10);
    // The refusal states 200010 items, nine more than these events, so a change in what else is
    // painted alters the expected message.
    track.m_arrEvents.assign(200001, Ev(0, 0x90, 60, {64}));
    korvanel::test::ScratchDir dir;
    SongPaintInput in;
    in.song = &song;
    in.path = "/music/dense.mid";
    for (const char* name : {"out.svg", "out.pdf"}) {
        std::string error;
        // Index 4 is the first letter of the extension: 's' in out.svg, 'p' in out.pdf.
        EXPECT_FALSE(ExportPicture(in, name[4] == 's' ? PictureFormat::kSvg : PictureFormat::kPdf, dir / name, error));
        EXPECT_NE(error.find("200010 marks, lines and texts"), std::string::npos) << error;
        EXPECT_NE(error.find("write a PNG file instead"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
    std::string error;
    // The same song must still export as PNG, which shows that the limit concerns the vector
    // formats and not the input.
    EXPECT_TRUE(ExportPicture(in, PictureFormat::kPng, dir / "out.png", error)) << error;
}

}  // namespace
