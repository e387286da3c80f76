// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ruler_strip.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "view/KorvanelView.h"
#include "view/raster_paint_dc.h"
#include "view/time_ruler.h"
#include "view/wx_text_raster.h"

// Draws the time ruler for the stretch of the song's picture the canvas shows, and turns a click
// on it into a picture x for the view. OnPaint remembers the left edge and zoom it painted with;
// Follow compares them with the present ones and repaints just when they differ. Once the view is
// detached, m_view is null and no ruler is drawn.
CRulerStrip::CRulerStrip(wxWindow* parent, CKorvanelView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, kName), m_view(view)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Two rows of the window's text, as the ruler lays itself out.
    korvanel::WxTextRasterizer font(GetFont());
    korvanel::RasterPaintDC measure(font, korvanel::PaintRect{0, 0, 1, 1});
    SetMinSize(wxSize(-1, korvanel::RulerHeight(measure)));
    Bind(wxEVT_PAINT, &CRulerStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CRulerStrip::OnLeftDown, this);
    Bind(wxEVT_SIZE, &CRulerStrip::OnSize, this);
}

int CRulerStrip::PictureLeft() const
{
    wxScrolledCanvas* canvas = m_view ? m_view->Canvas() : nullptr;
    if (!canvas) return 0;
    // With the canvas scrolled 300 pixels and both windows at the same x, the result is 300; a
    // canvas 4 pixels further right gives 296.
    int x = 0, y = 0;
    canvas->CalcUnscrolledPosition(0, 0, &x, &y);
    // The canvas and the strip share their left edge in the frame.
    return x + GetPosition().x - canvas->GetPosition().x;
}

void CRulerStrip::Follow()
{
    if (!m_view || !IsShown()) return;
    if (PictureLeft() == m_shownLeft && m_view->m_nZoomX == m_shownZoom) return;
    Refresh(false);
}

void CRulerStrip::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

void CRulerStrip::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    const int left = PictureLeft();
    korvanel::WxTextRasterizer font(GetFont());
    korvanel::RasterPaintDC raster(font, korvanel::PaintRect{left, 0, left + size.x, size.y});
    // Recorded even when there are no ruler times, so Follow stays quiet until the canvas scrolls
    // or zooms.
    if (m_view) {
        m_shownLeft = left;
        m_shownZoom = m_view->m_nZoomX;
        if (const korvanel::RulerTimes* times = m_view->RulerTimesNow()) {
            // Laid out for the whole picture, so scrolling within it does not change the layout.
            const int right =
                std::min(korvanel::kPaintMaxX, std::max(left + size.x, m_view->Canvas()->GetVirtualSize().x));
            const korvanel::RulerLayout layout =
                korvanel::LayoutRuler(*times, m_view->m_nZoomX, right,
                                      [&raster](const std::string& text) { return raster.MeasureText(text).width; });
            korvanel::PaintTimeRuler(raster, layout, 0, left + size.x, m_view->Marks());
        }
    }
    // true leaves the pixels owned by raster, which must outlive image.
    wxImage image(raster.Width(), raster.Height(), const_cast<unsigned char*>(raster.Rgb().data()), true);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

void CRulerStrip::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (m_view) m_view->OnRulerClick(event.GetX() + PictureLeft());
}
