// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the open and save dialogs share: their filter, and the question asked before a
// save replaces a file that exists. UI thread only.
#include <wx/string.h>

class wxWindow;

namespace korvanel {

// "MIDI Files (*.mid)" first (matching .mid in any case), then every file.
wxString MidiFileDialogFilter();
// "<name> は既に存在します。上書きしますか?" with Yes and No; true for Yes.
bool AskOverwrite(wxWindow* parent, const wxString& path);
// The path with the document's extension ".mid" added when its name has none.
wxString WithMidiExtension(const wxString& path);

}  // namespace korvanel
