// SPDX-License-Identifier: GPL-3.0-or-later
// Where the view finds the device choice: the application holds it. UI thread only.
#include <wx/app.h>

#include "view/KorvanelView.h"

korvanel::ChosenDevices& CKorvanelView::Devices()
{
    if (auto* holder = dynamic_cast<korvanel::ChosenDevicesHolder*>(wxTheApp)) return holder->Devices();
    // A view under another application (the program's always holds one): a choice of
    // its own, device 0 each way, never stored unless chosen.
    static korvanel::ChosenDevices own;
    return own;
}
