// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_state.h"

#include <algorithm>

#include "tomvalek/keyboard_handler.h"

namespace {
// Keeps one bit per note and turns key presses and releases into handler calls. A call that
// changes a bit also reports it; one that changes nothing returns false and stays silent.
// SetHandler and AllNotesOff both release through NoteOff, so bit and report change together.
bool InRange(int note)
{
    return note >= 0 && note < KeyboardState::kNoteCount;
}
}  // namespace

void KeyboardState::SetHandler(KeyboardHandler* handler)
{
    if (handler == m_pHandler) return;
    AllNotesOff();
    m_pHandler = handler;
}

bool KeyboardState::NoteOn(int note, int velocity)
{
    if (!InRange(note) || m_down.test(static_cast<size_t>(note))) return false;
    m_down.set(static_cast<size_t>(note));
    if (m_pHandler) m_pHandler->NoteOn(note, std::clamp(velocity, 1, 127));
    return true;
}

bool KeyboardState::NoteOff(int note)
{
    if (!InRange(note) || !m_down.test(static_cast<size_t>(note))) return false;
    m_down.reset(static_cast<size_t>(note));
    if (m_pHandler) m_pHandler->NoteOff(note);
    return true;
}

void KeyboardState::AllNotesOff()
{
    // DownNotes returns a separate list, so the bits NoteOff clears do not disturb the loop.
    for (int note : DownNotes()) NoteOff(note);
}

bool KeyboardState::IsDown(int note) const
{
    return InRange(note) && m_down.test(static_cast<size_t>(note));
}

std::vector<int> KeyboardState::DownNotes() const
{
    std::vector<int> notes;
    for (int note = 0; note < kNoteCount; ++note)
        if (m_down.test(static_cast<size_t>(note))) notes.push_back(note);
    return notes;
}
