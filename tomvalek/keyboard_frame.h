// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-screen keyboard's tool window. It belongs to the song view's top-level frame
// (and is destroyed with it), opens beside that frame, and its close box only hides it.
// Above the keys: the channel (1-16) and the program (1-128, as synthesizers number them;
// sent as 0-127) the keys play, stored in the profile's group "Tomvalek" when changed,
// and the octave the computer keys play. UI thread only.
#include <wx/frame.h>

class KeyboardHandler;
class KeyboardPanel;
class wxChoice;
class wxCloseEvent;
class wxSpinCtrl;
class wxStaticText;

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

    // Names of the channel and program controls, so that tests can find them.
    static constexpr const char* kChannelName = "tomvalek-channel";
    static constexpr const char* kProgramName = "tomvalek-program";
    // As shown: channel 1-16, program 1-128.
    int Channel() const;
    int Program() const;

private:
    void OnClose(wxCloseEvent& event);
    // The user chose another channel or program: held notes stop, the choice is stored
    // and sent.
    void OnSoundChosen();
    void ShowOctave(int base);
    void PlaceBesideParent();
    bool OthersKeepAppAlive() const;

    KeyboardPanel* m_pPanel;  // child windows, owned by this frame
    wxChoice* m_pChannel;
    wxSpinCtrl* m_pProgram;
    wxStaticText* m_pOctave;
    KeyboardHandler* m_pHandler;
    bool m_bPlaced = false;
};
