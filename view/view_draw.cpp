// SPDX-License-Identifier: GPL-3.0-or-later
// The view's OnDraw: the song picture through the painter, then the extent and the
// scroll sizes. Screen, printer and preview alike.
#include <wx/utils.h>

#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"
#include "view/wx_paint_dc.h"

void CKorvanelView::OnDraw(wxDC* dc)
{
    korvanel::WxPaintDC device(*dc);
    DrawSong(device);
}

bool CKorvanelView::DrawSong(korvanel::PaintDC& device)
{
    if (LiveRecording()) return DrawLiveRecording(device);
    CKorvanelDoc* doc = GetDocument();
    const std::string path = doc->PathName();
    if (path.empty()) return false;  // a new, unnamed song shows nothing at all
    wxBusyCursor wait;
    PaintPicture(device, *doc, path);
    return true;
}

void CKorvanelView::PaintPicture(korvanel::PaintDC& device, const CSong& song, const std::string& path)
{
    CKorvanelDoc* doc = GetDocument();
    korvanel::SongPaintInput in;
    in.song = &song;
    in.path = path;
    in.fileSize = m_lFileSize;
    in.zoomX = m_nZoomX;
    in.zoomY = m_nZoomY;
    in.clip = m_paintClip;
    in.index = &m_paintIndex;
    korvanel::SongPaintState state{m_nLine, m_nLineHeight, m_lTime, m_nMaxX, m_nMaxY, 0};
    korvanel::PaintSong(device, in, state);
    m_nLine = state.nLine;
    m_nLineHeight = state.nLineHeight;
    m_lTime = state.lTime;
    m_nMaxX = state.nMaxX;
    m_nMaxY = state.nMaxY;

    const CSize extent = korvanel::ExtentFromMaxima(m_nMaxX, m_nMaxY);
    doc->SetDocSize(extent.cx, extent.cy);
    SetScrollSizes();
}

void CKorvanelView::SetScrollSizes()
{
    if (!m_canvas) return;
    const CSize total = GetDocument()->GetDocSize();
    const int width = total.cx > 0 ? total.cx : 0;
    const int height = total.cy > 0 ? total.cy : 0;
    // A page is a tenth of the total, a line a tenth of a page.
    const int lineX = width / 100 > 0 ? width / 100 : 1;
    const int lineY = height / 100 > 0 ? height / 100 : 1;
    int rateX = 0, rateY = 0;
    m_canvas->GetScrollPixelsPerUnit(&rateX, &rateY);
    if (m_canvas->GetVirtualSize() == wxSize(width, height) && rateX == lineX && rateY == lineY) return;
    m_canvas->SetScrollRate(lineX, lineY);
    m_canvas->SetVirtualSize(width, height);
}
