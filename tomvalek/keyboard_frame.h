// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-screen keyboard's tool window. It belongs to the song view's top-level frame
// (and is destroyed with it), opens beside that frame, and its close box only hides it.
// UI thread only.
#include <wx/frame.h>

class KeyboardHandler;
class KeyboardPanel;
class wxCloseEvent;

class KeyboardFrame : public wxFrame {
public:
    // parent: the top-level frame the keyboard belongs to (may be nullptr). handler is not
    // owned and must outlive the window or be replaced first.
    KeyboardFrame(wxWindow* parent, KeyboardHandler* handler);

    void SetHandler(KeyboardHandler* handler);
    // Shows and raises the window; the first time, it is placed beside its parent.
    void ShowBeside();
    // Hiding releases every held note.
    bool Show(bool show = true) override;
    // A line under the keys for what the user must know (an output that did not open);
    // empty text removes it.
    void SetStatus(const wxString& text);
    // A keyboard without a parent must not keep the program alive on its own.
    bool ShouldPreventAppExit() const override { return GetParent() != nullptr; }

    KeyboardPanel* Panel() const { return m_pPanel; }

private:
    void OnClose(wxCloseEvent& event);
    void PlaceBesideParent();
    bool OthersKeepAppAlive() const;

    KeyboardPanel* m_pPanel;  // child window, owned by this frame
    bool m_bPlaced = false;
};
