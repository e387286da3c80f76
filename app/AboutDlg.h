// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box, dialog template 100: the icon, the name and version, a notice line,
// and OK. Enter and Esc close it as OK does.
#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
