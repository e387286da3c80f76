// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the on-screen keyboard reports the notes it plays. Called on the UI thread only.
// Plain C++ so that the keyboard's logic can be tested without a MIDI port.

class KeyboardHandler {
public:
    virtual ~KeyboardHandler() = default;
    // note 0-127; velocity 1-127.
    virtual void NoteOn(int note, int velocity) = 0;
    virtual void NoteOff(int note) = 0;
};
