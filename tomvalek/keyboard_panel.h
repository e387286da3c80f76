// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of the on-screen keyboard: draws them from KeyboardGeometry and KeyboardState
// and feeds the mouse to KeyboardGesture. UI thread only.
#include <wx/window.h>

#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_gesture.h"
#include "tomvalek/keyboard_state.h"

class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;

class KeyboardPanel : public wxWindow {
public:
    // The window's name, so that tests can find it inside the keyboard window.
    static constexpr const char* kName = "tomvalek-keys";
    // Smallest white key that still reads as a key, and the size the window opens with.
    static constexpr int kMinWhiteWidth = 10;
    static constexpr int kWhiteWidth = 20;
    static constexpr int kKeyHeight = 120;

    KeyboardPanel(wxWindow* parent, KeyboardHandler* handler);
    ~KeyboardPanel() override;

    // handler is not owned; held notes are released through the old one first.
    void SetHandler(KeyboardHandler* handler);
    // Ends any gesture and releases every held note (hide, close, focus loss).
    void ReleaseAll();

    // The layout for the current client size: KeyboardGeometry::Fit over the whole of it.
    KeyboardGeometry Geometry() const;
    const KeyboardState& State() const { return m_state; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndGesture();

    KeyboardState m_state;
    KeyboardGesture m_gesture{m_state};
};
