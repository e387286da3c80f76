// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail-information dialog (template 135): the listing of the document's song in
// list 1001, "&Close" and "Log". Modal, UI thread only. It reads the document while it
// is open and never changes it.
#include <string>

#include <wx/dialog.h>

#include "sarbelin/listing_view.h"

class CKorvanelDoc;
class CListingList;

class CSMFInfoDlg : public wxDialog {
public:
    // Control ids of the template. "&Close" is the system's OK button (id 1 there),
    // which is wx's wxID_OK.
    enum : int {
        IDC_CLOSE = wxID_OK,
        IDC_LOG = 1000,
        IDC_LIST = 1001,
    };

    CSMFInfoDlg(wxWindow* parent, CKorvanelDoc* document);

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    // The whole listing into list 1001.
    void FillList();
    // "Log": asks, then writes the listing to "SMF.log" in the current folder (made a
    // chunk at a time while it is written).
    void OnLog();
    void OnCharHook(wxKeyEvent& event);
    // Ends the dialog with result, modal or not (a test may show it without a loop).
    void End(int result);

    CKorvanelDoc* m_pDoc;  // not owned, only read
    korvanel::ListingView m_listing;
    CListingList* m_pList = nullptr;
    bool m_bInitialised = false;
};
