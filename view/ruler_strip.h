// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time ruler's window: a strip above the song's canvas, in the main frame, that
// shows the ruler (view/time_ruler.h) for the picture's time axis as the canvas shows
// it now (its horizontal scroll and zoom) with the play marks across it. A click on it
// sets the start point of the next play. UI thread only.
#include <wx/window.h>

class CKorvanelView;

class CRulerStrip : public wxWindow {
public:
    // The window's name, so that tests can find it in the frame.
    static constexpr const char* kName = "korvanel-ruler";

    CRulerStrip(wxWindow* parent, CKorvanelView* view);
    // The view is going away: paint nothing from now on.
    void DetachView() { m_view = nullptr; }
    // Repaints when the canvas has moved under it (scroll, zoom). Called after the
    // canvas's paint: a request made inside another window's drawing can go with that
    // frame unpainted.
    void FollowLater()
    {
        CallAfter([this] { Follow(); });
    }
    // Everything it shows may have changed (a mark moved, another song).
    void Renew() { Refresh(false); }

private:
    void Follow();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    // The picture's x at the strip's left edge.
    int PictureLeft() const;

    CKorvanelView* m_view;
    int m_shownLeft = -1;
    unsigned m_shownZoom = 0;
};
