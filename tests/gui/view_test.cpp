// SPDX-License-Identifier: GPL-3.0-or-later
// The song view in the real window: zoom commands and clamps, scroll sizes, printing
// (the printout onto a PDF surface) and print preview.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <wx/wx.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"
#include "view/song_painter.h"

using namespace korvanel::test;

namespace {

// Measures the song view in a running application by comparing its zoom factors, picture maxima
// and scroll sizes with numbers worked out from a song of known length. SetUp opens that song and
// hooks a paint counter onto the canvas. The zoom tests send menu commands through Zoom, which
// uses the counter to tell a step that repaints from one that is clamped. The later tests draw the
// same song through the view's printout and open the preview frame. The counter belongs to the
// fixture, so it has to leave the canvas before the fixture is destroyed.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        // 300 notes, one a quarter note: the last at quarter 299.
        std::vector<int> notes;
        // Pitches cycle from 48 to 71, for example i = 299 gives 48 + 11 = 59. The horizontal
        // expectations depend on the number of notes, not on their pitch.
        for (int i = 0; i < 300; ++i) notes.push_back(48 + i % 24);
        ASSERT_TRUE(OpenFile(WriteTempFile("zoom.mid", MakeSong(480, {notes, {60}}))));
        // Bound after the open and followed by a paint, so a test body starts with maxima that
        // were measured from this song.
        View()->Canvas()->Bind(wxEVT_PAINT, &ViewTest::CountPaint, this);
        PaintNow();
    }
    void TearDown() override
    {
        // The null checks matter because gtest calls TearDown even when an ASSERT in SetUp failed,
        // when there may be no view. Without the unbind, a later paint would call into a destroyed
        // fixture.
        if (View() && View()->Canvas()) View()->Canvas()->Unbind(wxEVT_PAINT, &ViewTest::CountPaint, this);
    }
    void CountPaint(wxPaintEvent& event)
    {
        ++paints;
        // Skip passes the event on to the canvas's own paint handler. Without it the counter would
        // swallow the paint and nothing would be drawn.
        event.Skip();
    }
    // Runs a zoom command; returns whether it repainted the view at once.
    bool Zoom(int id)
    {
        // Compares counts instead of looking for exactly one paint, so a command that paints twice
        // still counts as repainted.
        const int before = paints;
        SendCommand(id);
        return paints > before;
    }
    int paints = 0;
};

// Each step in doubles the factor and each step out halves it in whole numbers, within 1 to 20. A
// note at quarter q ends at q * zoom + 5, so the last one ends at 299 * 16 + 5 = 4789 at factor
// 16.
TEST_F(ViewTest, HorizontalZoomDoublesAndHalvesAndClampsWithoutRedraw)
{
    ASSERT_GE(View()->m_nMaxX, 299 + 5) << "at least the last event's right edge (or the first line's width)";
    const unsigned in[] = {2, 4, 8, 16};
    for (unsigned zoom : in) {
        EXPECT_TRUE(Zoom(ID_ZOOM_IN_X));
        EXPECT_EQ(View()->m_nZoomX, zoom);
        EXPECT_EQ(View()->m_nMaxX, int(299 * zoom + 5)) << "repainted with the new factor";
    }
    // Doubling 16 gives 32, which is cut to 20. The factor does change here, yet the step counts
    // as clamped and repaints nothing.
    EXPECT_FALSE(Zoom(ID_ZOOM_IN_X)) << "clamped: no redraw";
    EXPECT_EQ(View()->m_nZoomX, 20u);
    // At factor 20 note 274 starts at 5480 and ends at 5485. Note 275 would start at 5500 and end
    // at 5505, so it no longer counts towards the maximum.
    EXPECT_EQ(View()->m_nMaxX, 274 * 20 + 5) << "sized for the new factor, events past x 5500 left out";
    PaintNow();
    EXPECT_EQ(View()->m_nMaxX, 274 * 20 + 5) << "a paint changes nothing";
    EXPECT_FALSE(Zoom(ID_ZOOM_IN_X));
    EXPECT_EQ(View()->m_nZoomX, 20u);
    // The way back starts from 20, not 16, and therefore takes other values: 20, 10, 5, then 5 / 2
    // = 2 in whole numbers, then 1.
    const unsigned out[] = {10, 5, 2, 1};
    for (unsigned zoom : out) {
        EXPECT_TRUE(Zoom(ID_ZOOM_OUT_X));
        EXPECT_EQ(View()->m_nZoomX, zoom);
    }
    EXPECT_FALSE(Zoom(ID_ZOOM_OUT_X));
    EXPECT_EQ(View()->m_nZoomX, 1u);
}

// The vertical factor doubles freely up to 16, but the next step gives 5, not 32. The steps out
// then run 5 / 2 = 2 and 2 / 2 = 1.
TEST_F(ViewTest, VerticalZoomClampsToFiveAndTheScrollHeightNeverShrinks)
{
    const unsigned in[] = {2, 4, 8, 16};
    for (unsigned zoom : in) {
        EXPECT_TRUE(Zoom(ID_ZOOM_IN_Y));
        EXPECT_EQ(View()->m_nZoomY, zoom);
    }
    // Taken at factor 16, the largest one reached. The last check expects the same height back at
    // factor 1, so the canvas keeps its tallest size while the song stays open.
    const int tallest = View()->Canvas()->GetVirtualSize().y;
    EXPECT_FALSE(Zoom(ID_ZOOM_IN_Y)) << "clamped: no redraw";
    EXPECT_EQ(View()->m_nZoomY, 5u);
    const unsigned out[] = {2, 1};
    for (unsigned zoom : out) {
        EXPECT_TRUE(Zoom(ID_ZOOM_OUT_Y));
        EXPECT_EQ(View()->m_nZoomY, zoom);
    }
    EXPECT_FALSE(Zoom(ID_ZOOM_OUT_Y));
    EXPECT_EQ(View()->m_nZoomY, 1u);
    EXPECT_EQ(View()->Canvas()->GetVirtualSize().y, tallest);
}

// Bound last, so it runs first: the canvas paints nothing.
void HoldPaint(wxPaintEvent&)
{}

// The picture's size is set by what changes it, never by a paint: with every paint held
// back, each zoom step and an open leave the scroll range as their picture needs it.
TEST_F(ViewTest, ScrollRangeFollowsZoomAndOpenBeforeAnyPaint)
{
    // The empty handler does not skip the event, so neither the paint counter nor the canvas's own
    // handler sees it until it is unbound at the end.
    View()->Canvas()->Bind(wxEVT_PAINT, &HoldPaint);
    const int paintsBefore = paints;
    // The canvas is never smaller than its window.
    const wxSize window = View()->Canvas()->GetClientSize();
    const auto width = [] { return View()->Canvas()->GetVirtualSize().x; };
    // The expected width is the padded extent of the picture or the window's width, whichever is
    // larger. At low factors the window can win.
    const auto widthFor = [&window](int maxX) { return std::max(korvanel::ExtentFromMaxima(maxX, 0).cx, window.x); };
    struct Step {
        int command;
        int maxX;  // the last event's right edge at the new factor
    };
    // The factors run 2, 4, 8, 16, 20, 10, 5, 2. The clamped step to 20 is included because the
    // scroll range has to follow it too, although it triggers no repaint.
    const Step steps[] = {{ID_ZOOM_IN_X, 299 * 2 + 5},  {ID_ZOOM_IN_X, 299 * 4 + 5},  {ID_ZOOM_IN_X, 299 * 8 + 5},
                          {ID_ZOOM_IN_X, 299 * 16 + 5}, {ID_ZOOM_IN_X, 274 * 20 + 5}, {ID_ZOOM_OUT_X, 299 * 10 + 5},
                          {ID_ZOOM_OUT_X, 299 * 5 + 5}, {ID_ZOOM_OUT_X, 299 * 2 + 5}};
    for (const Step& step : steps) {
        SendCommand(step.command);
        EXPECT_EQ(width(), widthFor(step.maxX)) << "at zoom " << View()->m_nZoomX;
    }
    // Three doublings take the vertical factor from 1 to 8.
    for (int i = 0; i < 3; ++i) SendCommand(ID_ZOOM_IN_Y);
    const CSize extent = korvanel::ExtentFromMaxima(View()->m_nMaxX, View()->m_nMaxY);
    EXPECT_EQ(Doc()->GetDocSize(), extent);
    EXPECT_EQ(View()->Canvas()->GetVirtualSize().y, int(extent.cy)) << "lanes eight times as tall";
    EXPECT_GT(extent.cy, window.y);
    // The loop left the horizontal factor at 2. One more step brings it to 1, which the width
    // expected for the next song relies on.
    SendCommand(ID_ZOOM_OUT_X);
    ASSERT_EQ(View()->m_nZoomX, 1u);
    // The last of 1000 quarter notes starts at x 999 and ends at 1004, so a range left over from
    // the earlier song would show.
    std::vector<int> notes(1000, 60);
    ASSERT_TRUE(OpenFile(WriteTempFile("wide.mid", MakeSong(480, {notes}))));
    EXPECT_EQ(width(), widthFor(999 + 5)) << "the song opened";
    EXPECT_EQ(paints, paintsBefore) << "no paint came through";
    View()->Canvas()->Unbind(wxEVT_PAINT, &HoldPaint);
}

TEST_F(ViewTest, ScrollSizeIsTheStoredExtent)
{
    // Larger than the window both ways, so the canvas shows exactly the stored size.
    Zoom(ID_ZOOM_IN_X);
    Zoom(ID_ZOOM_IN_X);
    Zoom(ID_ZOOM_IN_X);
    Zoom(ID_ZOOM_IN_Y);
    Zoom(ID_ZOOM_IN_Y);
    const CSize size = Doc()->GetDocSize();
    // The stored size is the maximum plus a tenth, cut to a whole number. At horizontal factor 8
    // the maximum is 299 * 8 + 5 = 2397, which gives 2636.
    EXPECT_EQ(size.cx, int(View()->m_nMaxX * 1.1));
    EXPECT_EQ(size.cy, int(View()->m_nMaxY * 1.1));
    EXPECT_EQ(View()->Canvas()->GetVirtualSize(), wxSize(size.cx, size.cy));
}

// Extracts the PDF's text into a file beside it and returns the content as UTF-8. A failing
// command or an unreadable result returns no text, so the caller's searches then fail. The path
// stands in single quotes for the shell and must not contain one itself.
std::string PdfText(const std::string& pdf)
{
    const std::string txt = pdf + ".txt";
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::string text;
    if (std::FILE* f = std::fopen(txt.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// wxPrinter::Print must not run here (it hangs under Xvfb); the printout is drawn onto
// a cairo PDF surface through a wxGCDC, as the printer's context would receive it.
TEST_F(ViewTest, PrintoutDrawsThePictureOnOnePage)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string pdf = TempDir() + "/printout.pdf";
    std::unique_ptr<wxPrintout> printout(View()->OnCreatePrintout());
    ASSERT_NE(printout, nullptr);
    // The surface is an A4 page in points: 210 mm / 25.4 * 72 is about 595, and 297 mm gives about
    // 842. The page size in pixels and the 72 PPI set for the printer below have to agree with it,
    // since the printout scales by them.
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    {
        // The inner block ends the device context's life before cairo_destroy releases the cairo
        // context it draws on.
        wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
        printout->SetDC(&dc);
        printout->SetPageSizePixels(595, 842);
        printout->SetPageSizeMM(210, 297);
        printout->SetPPIScreen(96, 96);
        printout->SetPPIPrinter(72, 72);
        printout->SetPaperRectPixels(wxRect(0, 0, 595, 842));
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout->GetPageInfo(&minPage, &maxPage, &from, &to);
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, 1);
        EXPECT_TRUE(printout->HasPage(1));
        EXPECT_FALSE(printout->HasPage(2));
        // From here the calls follow the order in which wx's print framework drives a printout,
        // with the page drawn between the begin and end of the document.
        printout->OnPreparePrinting();
        printout->OnBeginPrinting();
        ASSERT_TRUE(printout->OnBeginDocument(1, 1));
        EXPECT_TRUE(printout->OnPrintPage(1));
        printout->OnEndDocument();
        printout->OnEndPrinting();
        // Clears the pointer while the device context still exists, because the printout outlives
        // this block.
        printout->SetDC(nullptr);
    }
    cairo_destroy(cr);
    // Finishing the surface writes out the PDF, so it has to come before the status check and
    // before the text is extracted.
    cairo_surface_finish(surface);
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Division=480"), std::string::npos) << text;
    EXPECT_NE(text.find("トラック#1"), std::string::npos) << text;
    EXPECT_NE(text.find("zoom.mid"), std::string::npos) << text;
}

TEST_F(ViewTest, PrintPreviewOpensAndCloses)
{
    SendCommand(wxID_PREVIEW);
    ProcessEvents(std::chrono::milliseconds(100));
    auto* preview = FindTopLevel<wxPreviewFrame>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsShown());
    EXPECT_FALSE(preview->GetChildren().empty()) << "it shows the page";
    preview->Close(true);
    // A closed frame is only deleted once the event loop runs, so events are processed before
    // looking for it again.
    ProcessEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(FindTopLevel<wxPreviewFrame>(), nullptr);
    // A preview frame can disable the other windows while it is open. The main window has to
    // accept input again afterwards.
    EXPECT_TRUE(Frame()->IsEnabled());
}

}  // namespace
