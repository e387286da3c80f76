// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/app_icon.h"
#include "korvanel_version.h"

namespace {
// A position or size in dialog units, as the template gives them.
wxPoint Du(wxWindow* w, int x, int y)
{
    return w->ConvertDialogToPixels(wxPoint(x, y));
}
wxSize DuSize(wxWindow* w, int cx, int cy)
{
    return w->ConvertDialogToPixels(wxSize(cx, cy));
}
}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
{
    Create(parent, wxID_ANY, wxString::FromUTF8("バージョン情報(Korvanel)"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU);
    SetClientSize(DuSize(this, 217, 55));
    new wxStaticBitmap(this, wxID_ANY, korvanel::app::AppIcon(32), Du(this, 11, 17), DuSize(this, 20, 20));
    // The version text, then the full version number and the licence.
    new wxStaticText(this, wxID_ANY, "Korvanel Version 1.0 (" KORVANEL_VERSION ")", Du(this, 40, 10),
                     DuSize(this, 130, 8));
    // The notice line is the one of --version (the year and holder set once in CMake); it
    // runs under the OK button's column, which ends above it.
    new wxStaticText(this, wxID_ANY, KORVANEL_COPYRIGHT, Du(this, 40, 25), DuSize(this, 170, 8));
    new wxStaticText(this, wxID_ANY, "License GPL-3.0-or-later", Du(this, 40, 40), DuSize(this, 130, 8));
    auto* ok = new wxButton(this, wxID_OK, "OK", Du(this, 176, 6), DuSize(this, 32, 14));
    ok->SetDefault();
    ok->SetFocus();
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_OK);
    CentreOnParent();
}
