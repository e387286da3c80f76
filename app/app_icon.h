// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's icon, drawn in code so the program needs no resource files.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace korvanel::app {

wxBitmap AppIcon(int size);
wxIconBundle AppIcons();

}  // namespace korvanel::app
