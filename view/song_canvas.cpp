#include "view/song_canvas.h"

#include <wx/dcclient.h>

#include "view/KorvanelView.h"

CSongCanvas::CSongCanvas(wxWindow* parent, CKorvanelView* view)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
      m_view(view)
{
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CSongCanvas::OnPaint, this);
}

void CSongCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    if (!m_view) return;
    // The device's defaults of the original: black pen, white brush, the window font.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    const wxRect box = GetUpdateRegion().GetBox();
    int left = 0, top = 0;
    CalcUnscrolledPosition(box.x, box.y, &left, &top);
    m_view->SetPaintClip(korvanel::PaintRect{left, top, left + box.width, top + box.height});
    m_view->OnDraw(&dc);
    m_view->SetPaintClip(std::nullopt);
}
