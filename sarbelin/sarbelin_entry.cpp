// SPDX-License-Identifier: GPL-3.0-or-later
// The library's one export. UI thread only.
//
// The library needs nothing at load time: its dialog template is code, and what it
// prepares once (the listing's fixed texts in CP932, the decoding table, the dialog
// font) is set up at the first call. No exception leaves the library: a failure to
// make or run the dialog is ignored, as the caller expects nothing back.
#include <cstdio>
#include <exception>

#include "sarbelin/SMFInfoDlg.h"
#include "sarbelin/sarbelin.h"

extern "C" void DispSarbelinDlg(wxWindow* parent, CKorvanelDoc* document)
{
    if (!document) return;  // nothing to list
    try {
        CSMFInfoDlg dialog(parent, document);
        dialog.ShowModal();  // the result is not looked at
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Detail information could not be shown: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Detail information could not be shown.\n");
    }
}
