#pragma once
// The view's window: a scrolled canvas in the main frame that hands each paint, with
// the area it must cover, to the view's OnDraw. UI thread only.
#include <wx/scrolwin.h>

class CKorvanelView;

class CSongCanvas : public wxScrolledCanvas {
public:
    CSongCanvas(wxWindow* parent, CKorvanelView* view);
    // The view is going away: paint nothing from now on.
    void DetachView() { m_view = nullptr; }

private:
    void OnPaint(wxPaintEvent& event);

    CKorvanelView* m_view;
};
