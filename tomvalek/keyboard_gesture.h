// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns pointer gestures over the keyboard into notes, one sounding note at a time:
// pressing plays the key under the pointer, dragging onto another key releases the old
// note and plays the new one, dragging off the keys silences it, and the end of the
// gesture (button up, capture lost, window hidden) releases it. Plain C++; UI thread.
#include <optional>

class KeyboardGeometry;
class KeyboardState;

class KeyboardGesture {
public:
    explicit KeyboardGesture(KeyboardState& state) : m_state(state) {}

    void Press(const KeyboardGeometry& geometry, int x, int y);
    // Pointer motion; ignored unless a gesture is under way.
    void Drag(const KeyboardGeometry& geometry, int x, int y);
    // The pointer left the keys: silence, but a drag back onto a key plays it again.
    void Leave();
    void Release();

    bool Active() const { return m_bActive; }
    std::optional<int> Sounding() const { return m_sounding; }

private:
    void MoveTo(const KeyboardGeometry& geometry, int x, int y);
    void Silence();

    KeyboardState& m_state;
    bool m_bActive = false;
    std::optional<int> m_sounding;
};
