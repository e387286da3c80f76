// SPDX-License-Identifier: GPL-3.0-or-later
// The four zoom commands. Each step sizes the picture for its factor; a clamped step
// does not redraw: the picture on the screen keeps the old factor until the next paint.
#include "view/KorvanelView.h"

namespace {
constexpr unsigned int kMaxZoom = 20;
constexpr unsigned int kClampZoomY = 5;  // a vertical step past the limit lands here
}  // namespace

void CKorvanelView::RedrawNow()
{
    if (!m_canvas) return;
    SizePicture();
    m_marks = Marks();  // the play marks move with the picture
    m_canvas->Refresh(true);
    m_canvas->Update();
}

void CKorvanelView::OnZoomInX()
{
    m_nZoomX *= 2;
    if (m_nZoomX > kMaxZoom) {
        m_nZoomX = kMaxZoom;
        SizePicture();
        return;
    }
    RedrawNow();
}

void CKorvanelView::OnZoomOutX()
{
    m_nZoomX /= 2;
    if (m_nZoomX == 0) {
        m_nZoomX = 1;
        SizePicture();
        return;
    }
    RedrawNow();
}

void CKorvanelView::OnZoomInY()
{
    m_nZoomY *= 2;
    if (m_nZoomY > kMaxZoom) {
        m_nZoomY = kClampZoomY;
        SizePicture();
        return;
    }
    RedrawNow();
}

void CKorvanelView::OnZoomOutY()
{
    m_nZoomY /= 2;
    if (m_nZoomY == 0) {
        m_nZoomY = 1;
        SizePicture();
        return;
    }
    RedrawNow();
}
