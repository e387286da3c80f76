#include "view/song_canvas.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include "view/KorvanelView.h"
#include "view/raster_paint_dc.h"
#include "view/wx_text_raster.h"

CSongCanvas::CSongCanvas(wxWindow* parent, CKorvanelView* view)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
      m_view(view)
{
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CSongCanvas::OnPaint, this);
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
    korvanel::WxTextRasterizer text(GetFont());
    korvanel::RasterPaintDC raster(text, area);
    m_view->SetPaintClip(area);
    const bool drawn = m_view->DrawSong(raster);
    m_view->SetPaintClip(std::nullopt);
    if (!drawn) return;
    wxImage image(raster.Width(), raster.Height(), const_cast<unsigned char*>(raster.Rgb().data()), true);
    dc.DrawBitmap(wxBitmap(image), left, top);
}
