// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_panel.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {
const wxColour kBackground(60, 60, 60);
const wxColour kWhiteKey(252, 252, 247);
const wxColour kWhitePressed(140, 196, 255);
const wxColour kKeyEdge(110, 110, 110);
const wxColour kBlackTop(20, 20, 20);
const wxColour kBlackBottom(75, 75, 75);
const wxColour kBlackPressedTop(30, 90, 190);
const wxColour kBlackPressedBottom(80, 150, 235);
const wxColour kLabel(120, 120, 120);
const wxColour kMiddleC(224, 112, 26);

wxString OctaveLabel(int note)
{
    return wxString::Format("C%d", note / 12 - 1);
}

void DrawWhiteKeys(wxDC& dc, const KeyboardGeometry& g, const KeyboardState& state)
{
    dc.SetPen(wxPen(kKeyEdge));
    for (int note = g.Lowest(); note <= g.Highest(); ++note) {
        if (KeyboardGeometry::IsBlack(note)) continue;
        const KeyRect r = g.Rect(note);
        dc.SetBrush(wxBrush(state.IsDown(note) ? kWhitePressed : kWhiteKey));
        // One pixel wider so that neighbours share their edge line.
        dc.DrawRectangle(r.x, r.y, r.width + 1, r.height);
    }
}

// The C of each octave is named at the foot of its key; middle C also gets a dot, in its
// own colour, so it can be found at a glance even when the keys are too narrow for text.
void DrawOctaveMarks(wxDC& dc, const KeyboardGeometry& g)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(7);
    for (int note = g.Lowest(); note <= g.Highest(); ++note) {
        if (note % 12 != 0) continue;
        const KeyRect r = g.Rect(note);
        const bool middle = note == KeyboardGeometry::kMiddleC;
        int textBottom = r.y + r.height - 3;
        const wxString label = OctaveLabel(note);
        dc.SetFont(middle ? font.Bold() : font);
        const wxSize extent = dc.GetTextExtent(label);
        if (extent.x + 2 <= r.width) {
            dc.SetTextForeground(middle ? kMiddleC : kLabel);
            dc.DrawText(label, r.x + (r.width - extent.x + 1) / 2, textBottom - extent.y);
            textBottom -= extent.y + 2;
        }
        if (middle) {
            const int radius = std::max(r.width / 5, 2);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kMiddleC));
            dc.DrawCircle(r.x + (r.width + 1) / 2, textBottom - radius, radius);
        }
    }
}

void DrawBlackKeys(wxDC& dc, const KeyboardGeometry& g, const KeyboardState& state)
{
    for (int note = g.Lowest(); note <= g.Highest(); ++note) {
        if (!KeyboardGeometry::IsBlack(note)) continue;
        const KeyRect r = g.Rect(note);
        const bool down = state.IsDown(note);
        const wxRect rect(r.x, r.y, r.width, r.height);
        dc.GradientFillLinear(rect, down ? kBlackPressedTop : kBlackTop, down ? kBlackPressedBottom : kBlackBottom,
                              wxSOUTH);
        dc.SetPen(wxPen(*wxBLACK));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    }
}
}  // namespace

KeyboardPanel::KeyboardPanel(wxWindow* parent, KeyboardHandler* handler)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, kName),
      m_state(handler)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const KeyboardGeometry range(KeyboardGeometry::kDefaultLowest, KeyboardGeometry::kDefaultHighest, 1, 1);
    SetMinClientSize(wxSize(range.WhiteKeyCount() * kMinWhiteWidth, kKeyHeight / 2));
    SetInitialSize(wxSize(range.WhiteKeyCount() * kWhiteWidth, kKeyHeight));

    Bind(wxEVT_PAINT, &KeyboardPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &KeyboardPanel::OnLeftDown, this);
    // GTK turns the second press of a quick double click into a double-click event.
    Bind(wxEVT_LEFT_DCLICK, &KeyboardPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &KeyboardPanel::OnLeftUp, this);
    Bind(wxEVT_MOTION, &KeyboardPanel::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &KeyboardPanel::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &KeyboardPanel::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &KeyboardPanel::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &KeyboardPanel::OnKeyUp, this);
    Bind(wxEVT_KILL_FOCUS, &KeyboardPanel::OnKillFocus, this);
}

KeyboardPanel::~KeyboardPanel()
{
    if (HasCapture()) ReleaseMouse();
    m_state.AllNotesOff();
}

void KeyboardPanel::SetHandler(KeyboardHandler* handler)
{
    m_gesture.Release();
    m_state.SetHandler(handler);
    Refresh();
}

void KeyboardPanel::ReleaseAll()
{
    EndGesture();
    m_keys.ReleaseAll();
    m_state.AllNotesOff();
    Refresh();
}

void KeyboardPanel::ReleaseKeys()
{
    bool changed = false;
    for (int note : m_keys.ReleaseAll()) changed |= m_state.NoteOff(note);
    if (changed) Refresh();
}

KeyboardGeometry KeyboardPanel::Geometry() const
{
    const wxSize size = GetClientSize();
    return KeyboardGeometry::Fit(KeyboardGeometry::kDefaultLowest, KeyboardGeometry::kDefaultHighest, size.x, size.y);
}

void KeyboardPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    const KeyboardGeometry g = Geometry();
    DrawWhiteKeys(dc, g, m_state);
    DrawOctaveMarks(dc, g);
    DrawBlackKeys(dc, g, m_state);
}

void KeyboardPanel::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();  // the computer keys play here from now
    // The capture keeps the drag (and its release) ours when the pointer leaves the keys.
    if (!HasCapture()) CaptureMouse();
    m_gesture.Press(Geometry(), event.GetX(), event.GetY());
    Refresh();
}

void KeyboardPanel::OnLeftUp(wxMouseEvent&)
{
    EndGesture();
    Refresh();
}

void KeyboardPanel::OnMotion(wxMouseEvent& event)
{
    if (!m_gesture.Active()) return;
    const auto before = m_gesture.Sounding();
    m_gesture.Drag(Geometry(), event.GetX(), event.GetY());
    if (m_gesture.Sounding() != before) Refresh();
}

void KeyboardPanel::OnLeave(wxMouseEvent& event)
{
    // GTK also reports a crossing when the capture starts, with the pointer still inside.
    if (!m_gesture.Sounding() || GetClientRect().Contains(event.GetPosition())) return;
    m_gesture.Leave();
    Refresh();
}

void KeyboardPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone: only the note is left to stop.
    m_gesture.Release();
    Refresh();
}

// A key with Ctrl or Alt belongs to the window (its shortcuts), not to the notes.
void KeyboardPanel::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.HasModifiers()) {
        event.Skip();
        return;
    }
    if (key == WXK_LEFT || key == WXK_RIGHT) {
        if ((key == WXK_LEFT ? m_keys.OctaveDown() : m_keys.OctaveUp()) && m_baseTold) m_baseTold(m_keys.Base());
        return;
    }
    if (!ComputerKeys::Offset(key)) {
        event.Skip();
        return;
    }
    // A key held down comes again and again (the auto-repeat): Press plays it once.
    if (const auto note = m_keys.Press(key); note && m_state.NoteOn(*note, ComputerKeys::kVelocity)) Refresh();
}

void KeyboardPanel::OnKeyUp(wxKeyEvent& event)
{
    const auto note = m_keys.Release(event.GetKeyCode());
    if (!note) {
        event.Skip();
        return;
    }
    if (m_state.NoteOff(*note)) Refresh();
}

// Releases would go to another window from now: the keys' notes stop here.
void KeyboardPanel::OnKillFocus(wxFocusEvent& event)
{
    ReleaseKeys();
    event.Skip();
}

void KeyboardPanel::EndGesture()
{
    m_gesture.Release();
    if (HasCapture()) ReleaseMouse();
}
