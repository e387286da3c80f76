// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF picture is written as it is painted: rendered by poppler (pdftoppm), its marks
// and lines are pixel for pixel those of cairo's PDF surface given the same paint on
// CairoPaintDC, and its text (glyph outlines in fonts of its own, with fallback) reads
// back as the header's lines (pdftotext).
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/support/song_builder.h"
#include "tests/view/cairo_reference.h"
#include "tests/support/temp_dir.h"
#include "view/cairo_paint_dc.h"
#include "view/cairo_text_raster.h"
#include "view/picture_export.h"

using namespace korvanel;
using korvanel::test::Ev;
using korvanel::test::MixedSong;

// A mixed song is painted at two zooms, once through PictureBytes and once onto a cairo PDF
// surface, and both results are rendered to gray rasters and compared pixel by pixel. Text is kept
// out of that comparison: a recording PaintDC runs PaintSong again to learn the text boxes, and
// pixels in them are skipped. The exporter's file has to be rendered first, because its page size
// sets that of the cairo surface. The hook below is called by LeakSanitizer, so blocks fontconfig
// keeps until exit do not fail the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// The shell's "command -v" exits with 0 only when it finds the tool; the name goes in unquoted, so
// pass plain names.
bool Have(const char* tool)
{
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The surface keeps a pointer to out, and cairo writes the end of the PDF only when a surface is
// finished, so PaintWithCairo must have finished it before returning.
std::vector<uint8_t> CairoPdf(const SongPaintInput& in, int width, int height)
{
    std::vector<uint8_t> out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out, width, height);
    korvanel::test::PaintWithCairo(surface, in, width, height);
    return out;
}

// Rows follow each other without padding; a width of 0 stands for a failed render.
struct Gray {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The page rendered at one pixel a point, gray.
Gray Render(const std::string& pdf, const std::string& stem)
{
    Gray image;
    // A PDF point is 1/72 inch, so 72 dpi gives a pixel a point; -singlefile keeps the page number
    // out of the name, giving stem.pgm.
    if (std::system(("pdftoppm -r 72 -gray -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null").c_str()) != 0)
        return image;
    std::ifstream in(stem + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Extraction stops before the single whitespace byte that ends the PGM header; left unread, it
    // would shift every pixel by one.
    in.get();
    image.pixels.resize(size_t(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
    // A short read sets the stream's fail state, so a truncated file also comes back empty.
    if (magic != "P5" || !in) image = Gray{};
    return image;
}

// Where each text goes (its measured box), the paint otherwise not drawn.
class TextBoxes : public PaintDC {
public:
    void Text(int x, int y, const std::string& text) override
    {
        const TextExtent size = m_text.Measure(text);
        // Right and bottom are exclusive, as inText reads them.
        boxes.push_back({x, y, x + size.width, y + size.height});
    }
    TextExtent MeasureText(const std::string& text) override { return m_text.Measure(text); }
    void Line(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    std::vector<PaintRect> boxes;

private:
    CairoTextRasterizer m_text;
};

TEST(PicturePdf, MarksAndLinesRenderAsCairosAndTheTextReadsBack)
{
    if (!Have("pdftoppm") || !Have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    const CSong song = MixedSong();
    korvanel::test::ScratchDir dir;
    struct Case {
        const char* path;
        unsigned zoomX, zoomY;
    };
    // Unequal zooms in the second case would show swapped axes, which 1 and 1 would hide.
    const Case cases[] = {{"/music/song.mid", 1, 1}, {"/music/ქართული ფაილი.mid", 4, 3}};
    for (const Case& c : cases) {
        SongPaintInput in;
        in.song = &song;
        in.path = c.path;
        in.fileSize = 1234;
        in.zoomX = c.zoomX;
        in.zoomY = c.zoomY;
        std::vector<uint8_t> ours;
        std::string error;
        ASSERT_TRUE(PictureBytes(in, PictureFormat::kPdf, ours, error)) << error;
        ASSERT_TRUE(WriteFileAtomic(dir / "ours.pdf", ours, error)) << error;
        const Gray mine = Render(dir / "ours.pdf", dir / "ours");
        ASSERT_GT(mine.width, 100) << "poppler reads the file";
        ASSERT_TRUE(WriteFileAtomic(dir / "cairo.pdf", CairoPdf(in, mine.width, mine.height), error)) << error;
        const Gray theirs = Render(dir / "cairo.pdf", dir / "cairo");
        ASSERT_EQ(theirs.width, mine.width);
        ASSERT_EQ(theirs.height, mine.height);

        TextBoxes texts;
        SongPaintState state;
        PaintSong(texts, in, state);
        // A box from 10 to 20 covers the pixels 8 to 21.
        auto inText = [&](int x, int y) {
            for (const PaintRect& r : texts.boxes)  // glyphs reach a little past their box
                if (x >= r.left - 2 && x < r.right + 2 && y >= r.top - 2 && y < r.bottom + 2) return true;
            return false;
        };
        int differing = 0, inked = 0;
        for (int y = 0; y < mine.height; ++y)
            for (int x = 0; x < mine.width; ++x) {
                const uint8_t a = mine.pixels[size_t(y) * mine.width + x],
                              b = theirs.pixels[size_t(y) * mine.width + x];
                if (inText(x, y)) continue;
                differing += a != b;
                // Counting dark pixels outside the text keeps two blank pages from passing as
                // equal.
                inked += a < 128;
            }
        EXPECT_EQ(differing, 0) << c.path;
        EXPECT_GT(inked, 1000) << c.path;

        ASSERT_EQ(
            std::system(("pdftotext -enc UTF-8 '" + (dir / "ours.pdf") + "' '" + (dir / "ours.txt") + "'").c_str()), 0);
        std::ifstream text(dir / "ours.txt");
        std::stringstream read;
        read << text.rdbuf();
        for (const std::string& line : {"ファイル名=" + std::string(c.path), std::string("サイズ=1234"),
                                        std::string("Division=96"), std::string("トラック#2 (長さ=72 ﾊﾞｲﾄ)")})
            EXPECT_NE(read.str().find(line), std::string::npos) << line << " in\n" << read.str();
    }
}

}  // namespace
