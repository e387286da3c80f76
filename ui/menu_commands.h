// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu items addressed by command id, wherever they sit: in a popup, or directly on
// the menu bar as a plain command (record and play), which wx cannot hold itself, so
// those are native menu-bar items that post wxEVT_MENU with their id to the frame.
// UI thread only.
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

namespace korvanel {

// Inserts a plain command on the frame's menu bar before the menu at position pos.
// label uses wx's mnemonic form ("録音(&R)"); help is the status bar's prompt while
// the item is selected, as for the items of the menus.
void InsertBarCommand(wxFrame* frame, size_t pos, int id, const wxString& label, const wxString& help = wxString());
// Forgets the frame's bar commands (the frame is going away).
void ForgetBarCommands(wxFrame* frame);
// Removes one bar command and its item.
void RemoveBarCommand(wxFrame* frame, int id);
// Where a bar command's item is, in screen coordinates (empty if unknown or not shown).
wxRect BarCommandScreenRect(wxFrame* frame, int id);

// The item's text (wx mnemonic form), replaced in place under the same id.
void SetMenuCommandText(wxFrame* frame, int id, const wxString& label);
wxString MenuCommandText(wxFrame* frame, int id);
// Enabled or greyed.
void EnableMenuCommand(wxFrame* frame, int id, bool enable);
bool IsMenuCommandEnabled(wxFrame* frame, int id);
// True when id is a command on the bar itself.
bool IsBarCommand(wxFrame* frame, int id);
// Chooses a bar command as a click would (for tests); false if it is greyed or unknown.
bool ActivateBarCommand(wxFrame* frame, int id);
// Selects a bar command's item in the menu bar, or none, as the keyboard or the
// pointer does (for tests); false if it is unknown.
bool SelectBarCommand(wxFrame* frame, int id, bool select);

}  // namespace korvanel
