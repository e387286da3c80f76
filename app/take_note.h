// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What became of a take that a signal ended (app/signal_end.cpp), kept for the next
// start, which tells the user once and clears it. The note is a small text file in the
// program's state folder, one record a line ("saved PATH" or "lost REASON", after the
// signal's name), so that two ends before the next start both get told. Plain C++.
//
// Error policy: writing returns false with the reason in error; reading a note that is
// not there gives nothing.
#include <string>
#include <vector>

namespace korvanel::app {

// $XDG_STATE_HOME/korvanel/take-note when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/korvanel/take-note; empty when neither can be told.
std::string TakeNotePath();

struct TakeNote {
    std::string signal;  // "SIGTERM"
    bool saved = false;
    std::string detail;  // saved: the file, as shown; lost: why, in words
};

// Adds one record to the note (its folder made when missing).
bool AddTakeNote(const TakeNote& note, std::string& error);
// The records kept by earlier runs, oldest first; empty when there is no note.
std::vector<TakeNote> ReadTakeNotes();
// Removes the note once it has been shown.
void ClearTakeNotes();

// The words for the user: English for standard error, Japanese for the box.
std::string TakeNoteText(const TakeNote& note);
std::string TakeNoteTextJa(const TakeNote& note);

}  // namespace korvanel::app
