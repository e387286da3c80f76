// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/quilmo_keyboard_handler.h"

#include <cstdint>
#include <utility>

#include "interfaces/quilmo.h"

namespace {
constexpr uint8_t kNoteOn = 0x90;   // channel 1
constexpr uint8_t kNoteOff = 0x80;  // channel 1
}  // namespace

QuilmoKeyboardHandler::QuilmoKeyboardHandler(wxEvtHandler* window, Report report)
    : m_pWindow(window), m_report(std::move(report)) {}

// The output is shared with the rhythm machine, which closes it when its dialog ends, so
// it is opened before every note: an open of an open output does nothing but return 0.
void QuilmoKeyboardHandler::NoteOn(int note, int velocity) {
    if (MIDIOutDirectOpen(m_pWindow, 0) != 0) {
        const char* reason = QuilmoLastError();
        Tell(std::string("MIDI出力を開けません: ") + (reason && *reason ? reason : "理由不明"));
        return;
    }
    Tell(std::string());
    MIDIOutDirectData(kNoteOn, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
}

void QuilmoKeyboardHandler::NoteOff(int note) {
    MIDIOutDirectData(kNoteOff, static_cast<uint8_t>(note), 0);
}

void QuilmoKeyboardHandler::Tell(const std::string& text) {
    if (text == m_strReported) return;
    m_strReported = text;
    if (m_report) m_report(text);
}
