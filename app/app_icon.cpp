// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_icon.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace korvanel::app {

// A staff-blue square with a white lane line and three black note marks, the picture
// the song view draws.
wxBitmap AppIcon(int size)
{
    wxBitmap bitmap(size, size, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(0x2f, 0x5d, 0x8a)));
        dc.Clear();
        const double s = size / 32.0;
        dc.SetPen(wxPen(*wxWHITE, std::max(1, int(s))));
        dc.DrawLine(int(3 * s), int(22 * s), int(29 * s), int(22 * s));
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawEllipse(int(5 * s), int(14 * s), int(7 * s), int(5 * s));
        dc.DrawEllipse(int(13 * s), int(8 * s), int(7 * s), int(5 * s));
        dc.DrawEllipse(int(21 * s), int(11 * s), int(7 * s), int(5 * s));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(int(9 * s), int(24 * s), int(5 * s), int(5 * s));
    }
    return bitmap;
}

wxIconBundle AppIcons()
{
    wxIconBundle icons;
    for (int size : {16, 32, 48, 64}) {
        wxIcon icon;
        icon.CopyFromBitmap(AppIcon(size));
        icons.AddIcon(icon);
    }
    return icons;
}

}  // namespace korvanel::app
