// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libsarbelin.so: the detail-information library. Its one export shows the modal
// dialog that lists the open song event by event and can write the listing to
// "SMF.log" in the current folder.
//
// The export has C linkage so that its symbol is the plain name "DispSarbelinDlg"
// (the name the program binds at load time, and the only one the library exports):
// no overloads, no mangled parameter types. The parameter types are still checked at
// compile time, since the program and the library include this one declaration.
#if defined(SARBELIN_BUILD)
#define SARBELIN_API __attribute__((visibility("default")))
#else
#define SARBELIN_API
#endif

class wxWindow;
class CKorvanelDoc;

// Shows the detail-information dialog for document, owned by parent (the main frame),
// and returns when it has been closed. UI thread only. document must be a live
// document with a path; the library only reads it while the dialog is open.
extern "C" SARBELIN_API void DispSarbelinDlg(wxWindow* parent, CKorvanelDoc* document);
