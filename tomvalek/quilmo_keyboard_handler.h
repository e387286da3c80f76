// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The library's own KeyboardHandler: plays the notes through quilmo's direct output on
// the channel chosen (1 until told), after a program change to the program chosen each
// time the output is opened anew. UI thread only.
#include <cstdint>
#include <functional>
#include <optional>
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
    void ChooseSound(int channel, int program, bool now) override;

private:
    // Opens the shared output (reporting why it cannot) and sends the program change
    // when this opening has not had it yet.
    bool Ready();
    void Tell(const std::string& text);

    uint8_t m_channel = 0;
    uint8_t m_program = 0;
    std::optional<uint32_t> m_programSentAt;  // the output's open count at the last program change

    wxEvtHandler* m_pWindow;
    Report m_report;
    std::string m_strReported;
};
