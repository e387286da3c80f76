// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which keys of the on-screen keyboard are down. Plain C++ (no toolkit); UI thread only.
// Every change is reported once to the handler: a key already down is not played again,
// a key that is up is not released again, so the handler never sees a stray note off.
#include <bitset>
#include <vector>

class KeyboardHandler;

class KeyboardState {
public:
    static constexpr int kNoteCount = 128;

    // handler may be nullptr (changes are then only recorded); it is not owned.
    explicit KeyboardState(KeyboardHandler* handler = nullptr) : m_pHandler(handler) {}

    // Releases every held key through the old handler before switching.
    void SetHandler(KeyboardHandler* handler);

    // Returns true when the key went down. Notes outside 0-127 are ignored; velocity is
    // clamped to 1-127 (0 would mean note off on the wire).
    bool NoteOn(int note, int velocity);
    // Returns true when the key was down and went up.
    bool NoteOff(int note);
    // Releases every key that is down, lowest first.
    void AllNotesOff();

    bool IsDown(int note) const;
    std::vector<int> DownNotes() const;

private:
    std::bitset<kNoteCount> m_down;
    KeyboardHandler* m_pHandler;
};
