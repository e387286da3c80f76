// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GTK labels a message box's stock buttons in the system's language, which is English
// under the C locale the program keeps; the program's boxes speak Japanese, so their
// buttons take wx's own Japanese words instead. UI thread only.
class wxMessageDialog;

namespace korvanel::app {

// Gives the box's buttons the translated labels of wx's catalog ("はい (&Y)", ...).
// The program's boxes choose no labels of their own.
void LabelMessageBoxButtons(wxMessageDialog& box);

}  // namespace korvanel::app
