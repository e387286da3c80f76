// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu 128 and accelerator table 128.
#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace korvanel::app {

// Position in the file menu where the recent-file entries (or the place holder) stand.
constexpr size_t kRecentFilesMenuPos = 9;

// Builds the menu bar and puts it on the frame, with the two plain commands on the
// bar itself (record, play; play greyed).
void InstallMainMenu(wxFrame* frame);
// The accelerator table: the menu's keys and those of commands nobody handles.
wxAcceleratorTable MainAccelerators();

}  // namespace korvanel::app
