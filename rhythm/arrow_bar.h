// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small vertical scroll bar used as a pair of up/down arrows, with the scroll bar
// semantics the rhythm dialog relies on: a range [min, max] (empty, 0..0, until set), a
// position the bar confines to its range, and notifications as wxScrollEvent with
// the bar's id: wxEVT_SCROLL_LINEUP (upper arrow) or wxEVT_SCROLL_LINEDOWN (lower arrow)
// when pressed and repeated while held, then wxEVT_SCROLL_CHANGED (end of scroll) at
// release. The bar never moves itself: the handler sets the new position.
//
// Drawn by hand because GTK 3's scroll bar has no arrow buttons in its default theme
// and breaks below its minimum size, and its spin button needs about 70x32 pixels;
// the template's bars are 12 to 14 by 10 dialog units. UI thread only.
#include <wx/control.h>
#include <wx/timer.h>

class CArrowBar : public wxControl {
public:
    CArrowBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    void SetScrollRange(int min, int max, bool redraw = true);
    void SetScrollPos(int pos, bool redraw = true);  // confined to the range
    int GetScrollPos() const { return m_pos; }
    int GetScrollMax() const { return m_max; }

    // Sends one notification as a press would (tests and keyboard-free use).
    void SendScroll(wxEventType type);

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;

private:
    enum class Part { None, Up, Down };

    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    void OnRepeat(wxTimerEvent&);
    void EndPress();
    Part PartAt(const wxPoint& point) const;
    wxRect PartRect(Part part) const;

    int m_min = 0;
    int m_max = 0;
    int m_pos = 0;
    Part m_pressed = Part::None;
    wxTimer m_repeat;
};
