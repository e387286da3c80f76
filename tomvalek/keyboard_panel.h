// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of the on-screen keyboard: draws them from KeyboardGeometry and KeyboardState,
// feeds the mouse to KeyboardGesture and, while it has the focus, the computer keyboard to
// ComputerKeys (the Left and Right arrows move its octave). UI thread only.
#include <functional>

#include <wx/window.h>

#include "tomvalek/key_map.h"
#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_gesture.h"
#include "tomvalek/keyboard_state.h"

class wxFocusEvent;
class wxKeyEvent;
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
    // The lower row's C of the computer keys; told is called at each change.
    int KeysBase() const { return m_keys.Base(); }
    void OnKeysBase(std::function<void(int)> told) { m_baseTold = std::move(told); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void EndGesture();
    void ReleaseKeys();

    KeyboardState m_state;
    KeyboardGesture m_gesture{m_state};
    ComputerKeys m_keys;
    std::function<void(int)> m_baseTold;
};
