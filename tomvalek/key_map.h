// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The computer keyboard as a piano keyboard, in two rows as virtual keyboards usually lay
// it out: Z S X D C V G B H N J M play an octave from C, Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P
// the octave and a half above it. Plain C++ (no toolkit); UI thread only.
//
// Keys are named as the toolkit names them: an upper-case letter or a digit. A key held
// down that is reported again (the auto-repeat) plays nothing more, and its release
// stops the note it started, whatever the octave is by then.
#include <map>
#include <optional>
#include <vector>

class ComputerKeys {
public:
    // The lower row starts at C3, so the upper row's Q is middle C.
    static constexpr int kDefaultBase = 48;
    static constexpr int kLowestBase = 0;
    static constexpr int kHighestBase = 96;  // C7: the rows' top note is still within 127
    // The velocity of the notes the keys play.
    static constexpr int kVelocity = 100;

    // Semitones above the lower row's C that a key plays, or nothing for any other key.
    static std::optional<int> Offset(int key);

    // The note a key going down plays: nothing for another key, for one already down,
    // or for a note past 127.
    std::optional<int> Press(int key);
    // The note a key coming up ends (the one it started), or nothing.
    std::optional<int> Release(int key);
    // Every key up at once (the window lost the keyboard): the notes they held, lowest first.
    std::vector<int> ReleaseAll();

    // An octave down or up, within kLowestBase to kHighestBase; false at the end.
    bool OctaveDown();
    bool OctaveUp();
    int Base() const { return m_nBase; }
    void SetBase(int base);

private:
    int m_nBase = kDefaultBase;
    std::map<int, int> m_held;  // key down -> the note it started
};
