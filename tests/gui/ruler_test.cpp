// SPDX-License-Identifier: GPL-3.0-or-later
// The time ruler in the real window: off unless chosen, and then the canvas shows the
// picture as ever; shown, a strip above the canvas with the bars where the picture has
// them, following the zoom; a click on it sets the start point; the choice is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <wx/wx.h>

#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "platform/profile.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"
#include "view/raster_paint_dc.h"
#include "view/ruler_strip.h"
#include "view/wx_text_raster.h"

using namespace korvanel::test;

namespace {

bool Dark(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 128;
}

int DarkInColumn(const wxImage& image, int x, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y) n += Dark(image, x, y);
    return n;
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

CRulerStrip* Ruler()
{
    return dynamic_cast<CRulerStrip*>(wxWindow::FindWindowByName(CRulerStrip::kName, Frame()));
}

// KORVANEL_SCREENSHOT=path.png keeps a picture of the main window for a person to look at.
void MaybeScreenshot()
{
    const char* path = std::getenv("KORVANEL_SCREENSHOT");
    if (!path || !*path) return;
    ProcessEvents(std::chrono::milliseconds(100));
    WindowPixels(Frame()).SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

class RulerTest : public ::testing::Test {
protected:
    // Runs a command that shows or hides the ruler, then handles events until the canvas
    // (and the ruler, when shown) have been laid out anew and painted (at most 5 s).
    void Toggle()
    {
        const int canvasBefore = canvasPaints, rulerBefore = rulerPaints;
        PostCommand(ID_RULER);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        const bool shown = View()->RulerShown();
        while (std::chrono::steady_clock::now() < end) {
            const int top = shown ? Ruler()->GetSize().y : 0;
            if (canvasPaints > canvasBefore && (!shown || rulerPaints > rulerBefore) &&
                View()->Canvas()->GetPosition().y == top)
                break;
            ProcessEvents(std::chrono::milliseconds(5));
        }
        ProcessEvents();
    }

    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        ASSERT_TRUE(OpenFile(WriteTempFile("ruler.mid", MakeSong(480, {{60, 62, 64, 65, 67, 69, 71, 72}}))));
        ASSERT_FALSE(View()->RulerShown()) << "off unless chosen";
        for (int i = 0; i < 4; ++i) PostCommand(ID_ZOOM_IN_X);  // 16 pixels a quarter note
        PaintNow();
        View()->Canvas()->Bind(wxEVT_PAINT, &RulerTest::CountCanvas, this);
        Ruler()->Bind(wxEVT_PAINT, &RulerTest::CountRuler, this);
    }
    void CountCanvas(wxPaintEvent& event)
    {
        ++canvasPaints;
        event.Skip();
    }
    void CountRuler(wxPaintEvent& event)
    {
        ++rulerPaints;
        event.Skip();
    }
    int canvasPaints = 0, rulerPaints = 0;
    void TearDown() override
    {
        if (View() && View()->Canvas()) View()->Canvas()->Unbind(wxEVT_PAINT, &RulerTest::CountCanvas, this);
        if (Ruler()) Ruler()->Unbind(wxEVT_PAINT, &RulerTest::CountRuler, this);
        if (View() && View()->RulerShown()) PostCommand(ID_RULER);
        while (View() && View()->m_nZoomX > 1) PostCommand(ID_ZOOM_OUT_X);
    }
};

}  // namespace

TEST_F(RulerTest, OffItLeavesTheWindowAsEver)
{
    EXPECT_FALSE(MenuChecked(ID_RULER));
    ASSERT_NE(Ruler(), nullptr);
    EXPECT_FALSE(Ruler()->IsShown());
    // The canvas has the whole client area, and shows exactly what the painter paints.
    wxWindow* canvas = View()->Canvas();
    EXPECT_EQ(canvas->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(canvas->GetSize(), Frame()->GetClientSize());
    const wxImage shown = CanvasPixels();
    const wxSize size = canvas->GetClientSize();
    korvanel::WxTextRasterizer font(canvas->GetFont());
    korvanel::RasterPaintDC painted(font, korvanel::PaintRect{0, 0, size.x, size.y});
    ASSERT_TRUE(View()->DrawSong(painted));
    const wxImage expected(size.x, size.y, const_cast<unsigned char*>(painted.Rgb().data()), true);
    EXPECT_TRUE(SamePixels(shown, expected));

    // Shown and hidden again: the same window, pixel for pixel.
    Toggle();
    EXPECT_TRUE(Ruler()->IsShown());
    Toggle();
    EXPECT_FALSE(Ruler()->IsShown());
    EXPECT_EQ(canvas->GetSize(), Frame()->GetClientSize());
    EXPECT_TRUE(SamePixels(CanvasPixels(), shown));
}

TEST_F(RulerTest, ShownItStandsAboveTheCanvasWithTheBarsOfThePicture)
{
    const wxImage alone = CanvasPixels();
    Toggle();
    EXPECT_TRUE(MenuChecked(ID_RULER));
    EXPECT_EQ(korvanel::ProfileReadInt("Korvanel", "Ruler", -1), 1) << "the choice is stored";
    CRulerStrip* ruler = Ruler();
    ASSERT_TRUE(ruler && ruler->IsShown());
    wxWindow* canvas = View()->Canvas();
    const int height = ruler->GetSize().y;
    EXPECT_GT(height, 10);
    EXPECT_EQ(canvas->GetPosition(), wxPoint(0, height));
    EXPECT_EQ(ruler->GetSize().x, canvas->GetSize().x);
    // The canvas still shows the picture as before, from its top.
    const wxImage below = CanvasPixels();
    const wxImage top = alone.GetSubImage(wxRect(0, 0, below.GetWidth(), below.GetHeight()));
    EXPECT_TRUE(SamePixels(below, top));

    // 4/4 at 16 pixels a quarter: bar lines at 0, 64, 128 across the upper row, none
    // between them; at half the zoom, at 32.
    const int row = height / 2;
    wxImage strip = WindowPixels(ruler);
    for (int x : {64, 128}) EXPECT_GE(DarkInColumn(strip, x, 0, row - 2), row - 4) << x;
    EXPECT_EQ(DarkInColumn(strip, 96, 0, row - 6), 0);
    PostCommand(ID_ZOOM_OUT_X);
    strip = WindowPixels(ruler);
    EXPECT_GE(DarkInColumn(strip, 32, 0, row - 2), row - 4);
    EXPECT_EQ(DarkInColumn(strip, 88, 0, row - 6), 0);
    PostCommand(ID_ZOOM_IN_X);

    // The cursor is drawn across it (and across the lanes), where the song is.
    View()->ShowPosition(1500, 4000, 1440);  // the fourth quarter
    strip = WindowPixels(ruler);
    EXPECT_EQ(DarkInColumn(strip, 48, 0, height), height);
    MaybeScreenshot();
}

TEST_F(RulerTest, AClickOnItSetsTheStartPoint)
{
    Toggle();
    CRulerStrip* ruler = Ruler();
    ASSERT_TRUE(ruler && ruler->IsShown());
    // A click inside the third quarter (x 32 to 47): the start point at its beginning.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = 40;
    click.m_y = ruler->GetSize().y / 2;
    ruler->GetEventHandler()->ProcessEvent(click);
    ProcessEvents();
    EXPECT_EQ(View()->Marks().startX, 32);
    EXPECT_EQ(View()->StartMs(), 1000u);
    const wxImage strip = WindowPixels(ruler);
    const int dashes = DarkInColumn(strip, 32, 0, ruler->GetSize().y);
    EXPECT_GT(dashes, ruler->GetSize().y / 3) << "the start point across the ruler";
    const korvanel::LaneSpan lanes = View()->Lanes();
    EXPECT_GT(DarkInColumn(CanvasPixels(), 32, lanes.top, lanes.bottom), (lanes.bottom - lanes.top) / 3)
        << "and across the lanes";
    // Home takes it back to the beginning, off the ruler too.
    PostCommand(ID_START_HOME);
    EXPECT_EQ(View()->Marks().startX, -1);
    EXPECT_LT(DarkInColumn(WindowPixels(ruler), 32, 0, ruler->GetSize().y), dashes);
}

TEST_F(RulerTest, ItScrollsWithThePicture)
{
    std::vector<int> notes(300, 60);  // 300 quarter notes: 4800 pixels at 16 a quarter
    ASSERT_TRUE(OpenFile(WriteTempFile("long.mid", MakeSong(480, {notes}))));
    PaintNow();
    Toggle();
    CRulerStrip* ruler = Ruler();
    ASSERT_TRUE(ruler && ruler->IsShown());
    wxScrolledCanvas* canvas = View()->Canvas();
    int unitX = 0, unitY = 0;
    canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
    ASSERT_GT(unitX, 0);
    canvas->Scroll(1000 / unitX, -1);
    ProcessEvents();
    int left = 0, top = 0;
    canvas->CalcUnscrolledPosition(0, 0, &left, &top);
    ASSERT_GT(left, 500) << "scrolled";
    // The first bar line right of the left edge (bars every 64), where the canvas has it.
    const int bar = (left / 64 + 1) * 64;
    const int row = ruler->GetSize().y / 2;
    CanvasPixels();  // the canvas shows its new part; the ruler follows it
    const wxImage strip = WindowPixels(ruler);
    EXPECT_GE(DarkInColumn(strip, bar - left, 0, row - 2), row - 4) << "bar at " << bar << ", left " << left;
    EXPECT_EQ(DarkInColumn(strip, bar - left + 32, 0, row - 6), 0) << "half a bar on: no bar line";
}
