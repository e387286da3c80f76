// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/song_canvas.h"

#include <optional>
#include <utility>

#include <wx/dcclient.h>
#include <wx/image.h>

#include "view/play_marks.h"
#include "view/raster_paint_dc.h"
#include "view/wx_text_raster.h"

// Shows the scrolled song picture and keeps painted pixels so that marks can move without painting
// the song again. OnPaint takes the update area from the kept pixels when KeptCovers allows it,
// else has the view draw the song, and lays the marks over the result. RefreshMarkStrip
// invalidates an area without losing the kept pixels, while any other Refresh drops them. Kept
// areas are in picture coordinates, so they stay valid when the canvas scrolls.
CSongCanvas::CSongCanvas(wxWindow* parent, korvanel::CanvasHost* view)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
      m_view(view)
{
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CSongCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSongCanvas::OnLeftDown, this);
}

void CSongCanvas::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (!m_markRefresh) {
        m_kept = false;
        m_keptRgb.clear();
    }
    wxScrolledCanvas::Refresh(eraseBackground, rect);
}

void CSongCanvas::RefreshMarkStrip(const korvanel::PaintRect& area)
{
    int x = 0, y = 0;
    CalcScrolledPosition(area.left, area.top, &x, &y);
    // RefreshRect ends in the virtual Refresh above, and the flag stops it from dropping the kept
    // picture. Left set, it would let later song changes be served from old pixels.
    m_markRefresh = true;
    RefreshRect(wxRect(x, y, area.right - area.left, area.bottom - area.top), false);
    m_markRefresh = false;
}

bool CSongCanvas::KeptCovers(const korvanel::PaintRect& area) const
{
    // A partial overlap is not enough: with 0 to 800 kept, a request for 780 to 820 paints the
    // song again.
    return m_kept && m_view && m_keptZoomX == m_view->ZoomX() && m_keptZoomY == m_view->ZoomY() &&
           area.left >= m_keptArea.left && area.top >= m_keptArea.top && area.right <= m_keptArea.right &&
           area.bottom <= m_keptArea.bottom;
}

void CSongCanvas::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();  // the focus still moves here
    if (!m_view) return;
    int x = 0, y = 0;
    CalcUnscrolledPosition(event.GetX(), event.GetY(), &x, &y);
    m_view->OnCanvasClick(x, y, event.ShiftDown());
}

// The update region is painted into a pixel buffer (black pen, white brush, the
// window's font: the original's device defaults) and shown as one bitmap.
void CSongCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    if (!m_view) return;
    const wxRect box = GetUpdateRegion().GetBox();
    if (box.IsEmpty()) return;
    int left = 0, top = 0;
    CalcUnscrolledPosition(box.x, box.y, &left, &top);
    const korvanel::PaintRect area{left, top, left + box.width, top + box.height};
    const bool fromKept = KeptCovers(area);
    const std::vector<korvanel::TrackMark> trackMarks = m_view->TrackMarks();
    // The kept picture needs no text: the window's font is set up only to paint the song
    // (and the marked tracks' letters).
    std::optional<korvanel::WxTextRasterizer> font;
    korvanel::NoTextRasterizer noText;
    // Both rasterizers are declared outside this choice because raster goes on using the chosen
    // one by reference.
    korvanel::TextRasterizer& text =
        fromKept && trackMarks.empty() ? static_cast<korvanel::TextRasterizer&>(noText) : font.emplace(GetFont());
    korvanel::RasterPaintDC raster(text, area);
    if (fromKept) {
        raster.CopyFrom(m_keptRgb, m_keptArea);
    } else {
        // The clip holds for this one DrawSong call and is cleared before the early return below.
        m_view->SetPaintClip(area);
        const bool drawn = m_view->DrawSong(raster);
        m_view->SetPaintClip(std::nullopt);
        if (!drawn) return;
        const auto size = [](const korvanel::PaintRect& r) { return int64_t(r.right - r.left) * (r.bottom - r.top); };
        // A small strip must not displace a larger picture: 10 by 600 pixels does not replace a
        // kept 800 by 600.
        if (!m_kept || size(area) >= size(m_keptArea)) {
            // Copied before the marks are drawn below; otherwise old marks would reappear in later
            // repaints.
            m_keptRgb = raster.Rgb();
            m_keptArea = area;
            m_keptZoomX = m_view->ZoomX();
            m_keptZoomY = m_view->ZoomY();
            m_kept = true;
        }
    }
    m_paintLog.push_back({area, fromKept});
    // Bounds the log when nobody takes it: at 4097 records the oldest 2048 go.
    if (m_paintLog.size() > 4096) m_paintLog.erase(m_paintLog.begin(), m_paintLog.begin() + 2048);
    korvanel::PaintPlayMarks(raster, m_view->Marks(), m_view->Lanes());
    if (!trackMarks.empty())
        korvanel::PaintTrackMarks(raster, trackMarks, m_view->LineHeight(), m_view->ZoomY(), m_view->Lanes());
    wxImage image(raster.Width(), raster.Height(), const_cast<unsigned char*>(raster.Rgb().data()), true);
    dc.DrawBitmap(wxBitmap(image), left, top);
    m_view->FollowRuler(true);
}
