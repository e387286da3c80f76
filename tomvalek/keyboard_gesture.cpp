// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_gesture.h"

#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_state.h"

void KeyboardGesture::Press(const KeyboardGeometry& geometry, int x, int y)
{
    // Empties m_sounding first; otherwise a new press on the key still sounding would meet the
    // early return in MoveTo and play nothing.
    Release();
    m_bActive = true;
    MoveTo(geometry, x, y);
}

void KeyboardGesture::Drag(const KeyboardGeometry& geometry, int x, int y)
{
    if (m_bActive) MoveTo(geometry, x, y);
}

void KeyboardGesture::Leave()
{
    Silence();
}

void KeyboardGesture::Release()
{
    Silence();
    m_bActive = false;
}

void KeyboardGesture::MoveTo(const KeyboardGeometry& geometry, int x, int y)
{
    const std::optional<int> note = geometry.NoteAt(x, y);
    // Also equal when both are empty; motion within one key keeps its first velocity.
    if (note == m_sounding) return;
    // Old note off before the new one on, as a player's finger would.
    Silence();
    // Stored only if NoteOn returns true, so Silence never ends a note this gesture did not start.
    if (note && m_state.NoteOn(*note, geometry.VelocityAt(*note, y))) m_sounding = note;
}

void KeyboardGesture::Silence()
{
    if (m_sounding) m_state.NoteOff(*m_sounding);
    m_sounding.reset();
}
