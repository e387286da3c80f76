// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The library's own KeyboardHandler: plays the notes through quilmo's direct output on
// channel 1. UI thread only.
#include <functional>
#include <string>

#include "tomvalek/keyboard_handler.h"

class wxEvtHandler;

class QuilmoKeyboardHandler : public KeyboardHandler {
public:
    // Called with a plain-words reason when the output cannot be opened, and with an
    // empty text once it works again.
    using Report = std::function<void(const std::string&)>;

    // window: the handler quilmo is given when the output is opened (the keyboard window).
    QuilmoKeyboardHandler(wxEvtHandler* window, Report report);

    void NoteOn(int note, int velocity) override;
    void NoteOff(int note) override;

private:
    void Tell(const std::string& text);

    wxEvtHandler* m_pWindow;
    Report m_report;
    std::string m_strReported;
};
