// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/quilmo_keyboard_handler.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "interfaces/quilmo.h"

namespace {
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kProgramChange = 0xC0;
}  // namespace

QuilmoKeyboardHandler::QuilmoKeyboardHandler(wxEvtHandler* window, Report report)
    : m_pWindow(window), m_report(std::move(report))
{}

// The output is shared with the rhythm machine, which closes it when its dialog ends, and
// with the MIDI settings, which close it when the device changes, so it is opened before
// every note: an open of an open output does nothing but return 0. One opened anew (its
// count moved) has not had the program yet.
bool QuilmoKeyboardHandler::Ready()
{
    if (MIDIOutDirectOpen(m_pWindow, 0) != 0) {
        const char* reason = QuilmoLastError();
        Tell(std::string("MIDI出力を開けません: ") + (reason && *reason ? reason : "理由不明"));
        return false;
    }
    Tell(std::string());
    const uint32_t opened = MIDIOutDirectOpenCount();
    if (m_programSentAt != opened) {
        MIDIOutDirectData(static_cast<uint8_t>(kProgramChange | m_channel), m_program, 0);
        m_programSentAt = opened;
    }
    return true;
}

void QuilmoKeyboardHandler::NoteOn(int note, int velocity)
{
    if (!Ready()) return;
    MIDIOutDirectData(static_cast<uint8_t>(kNoteOn | m_channel), static_cast<uint8_t>(note),
                      static_cast<uint8_t>(velocity));
}

void QuilmoKeyboardHandler::NoteOff(int note)
{
    MIDIOutDirectData(static_cast<uint8_t>(kNoteOff | m_channel), static_cast<uint8_t>(note), 0);
}

void QuilmoKeyboardHandler::ChooseSound(int channel, int program, bool now)
{
    m_channel = static_cast<uint8_t>(std::clamp(channel, 0, 15));
    m_program = static_cast<uint8_t>(std::clamp(program, 0, 127));
    m_programSentAt.reset();
    if (now) Ready();
}

void QuilmoKeyboardHandler::Tell(const std::string& text)
{
    if (text == m_strReported) return;
    m_strReported = text;
    if (m_report) m_report(text);
}
