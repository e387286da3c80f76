// SPDX-License-Identifier: GPL-3.0-or-later
#include "rhythm/arrow_bar.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace {
constexpr int kFirstRepeatMs = 400;  // hold this long before the arrow repeats
constexpr int kRepeatMs = 60;
}  // namespace

CArrowBar::CArrowBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), m_repeat(this)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; the whole surface is drawn there, with no
    // separate background erase before it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CArrowBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CArrowBar::OnLeftDown, this);
    // wx reports the second press of a quick pair as a double click, not as a left-down, so
    // without this line fast clicking would lose steps.
    Bind(wxEVT_LEFT_DCLICK, &CArrowBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CArrowBar::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CArrowBar::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &CArrowBar::OnRepeat, this);
}

void CArrowBar::SetScrollRange(int min, int max, bool redraw)
{
    m_min = min;
    // std::clamp needs its lower bound not above its upper one, so a reversed range shrinks to
    // min: 5, 2 becomes 5..5.
    m_max = std::max(min, max);
    m_pos = std::clamp(m_pos, m_min, m_max);
    if (redraw) Refresh();
}

void CArrowBar::SetScrollPos(int pos, bool redraw)
{
    m_pos = std::clamp(pos, m_min, m_max);
    if (redraw) Refresh();
}

void CArrowBar::SendScroll(wxEventType type)
{
    // The event carries the position before the step. It is handled before this call returns, so a
    // SetScrollPos in the handler already counts for the next notification.
    wxScrollEvent event(type, GetId(), m_pos, wxVERTICAL);
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

wxSize CArrowBar::DoGetBestSize() const
{
    return FromDIP(wxSize(16, 20));
}

CArrowBar::Part CArrowBar::PartAt(const wxPoint& point) const
{
    if (PartRect(Part::Up).Contains(point)) return Part::Up;
    if (PartRect(Part::Down).Contains(point)) return Part::Down;
    return Part::None;
}

wxRect CArrowBar::PartRect(Part part) const
{
    wxSize size = GetClientSize();
    int half = size.y / 2;
    if (part == Part::Up) return wxRect(0, 0, size.x, half);
    // The lower half takes the odd pixel: a height of 19 splits into 9 and 10.
    return wxRect(0, half, size.x, size.y - half);
}

void CArrowBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    wxColour ink = wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
    for (Part part : {Part::Up, Part::Down}) {
        wxRect r = PartRect(part);
        int flags = m_pressed == part ? int{wxCONTROL_PRESSED} : 0;
        if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
        wxRendererNative::Get().DrawPushButton(this, dc, r, flags);
        // A small filled triangle pointing up or down, centred in its half.
        int w = std::max(3, std::min(r.width - 4, 2 * (r.height - 4)) / 2 * 2 - 1);
        // w is odd, so the tip sits over the middle of the base: a 20x16 half gives w = 15, h = 8
        // and top = r.y + 4.
        int h = std::max(2, (w + 1) / 2);
        int cx = r.x + r.width / 2;
        int top = r.y + (r.height - h) / 2;
        wxPoint tri[3];
        if (part == Part::Up) {
            tri[0] = {cx, top};
            tri[1] = {cx - w / 2, top + h};
            tri[2] = {cx + w / 2 + 1, top + h};
        } else {
            tri[0] = {cx - w / 2, top};
            tri[1] = {cx + w / 2 + 1, top};
            tri[2] = {cx, top + h};
        }
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ink));
        dc.DrawPolygon(3, tri);
    }
}

void CArrowBar::OnLeftDown(wxMouseEvent& event)
{
    Part part = PartAt(event.GetPosition());
    if (part == Part::None || m_pressed != Part::None) return;
    m_pressed = part;
    // Capture brings the release here even when the pointer has left the bar; without it the arrow
    // could stay pressed with its timer running.
    if (!HasCapture()) CaptureMouse();
    Refresh();
    m_repeat.StartOnce(kFirstRepeatMs);
    SendScroll(part == Part::Up ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN);
}

void CArrowBar::OnRepeat(wxTimerEvent&)
{
    if (m_pressed == Part::None) return;
    // The timer is one-shot, so it is armed again before the pointer check: leaving the arrow only
    // pauses the steps, and coming back resumes them.
    m_repeat.StartOnce(kRepeatMs);
    // Like a scroll bar arrow, it repeats only while the pointer stays over it.
    if (PartAt(ScreenToClient(wxGetMousePosition())) != m_pressed) return;
    SendScroll(m_pressed == Part::Up ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN);
}

void CArrowBar::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture()) ReleaseMouse();
    EndPress();
}

void CArrowBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    EndPress();
}

void CArrowBar::EndPress()
{
    // Both the release and a lost capture end here; the first to arrive clears m_pressed, so one
    // press sends a single end-of-scroll.
    if (m_pressed == Part::None) return;
    m_pressed = Part::None;
    m_repeat.Stop();
    Refresh();
    SendScroll(wxEVT_SCROLL_CHANGED);
}
