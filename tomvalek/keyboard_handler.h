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
    // The channel (0-15) the notes go on from now and the program (0-127) chosen for it.
    // now: the user has just chosen them, so they are sent at once; otherwise they go out
    // with the first note.
    virtual void ChooseSound(int /*channel*/, int /*program*/, bool /*now*/) {}
};
