// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// List 1001 of the detail-information dialog: a virtual report list of one column
// without a header. It holds no rows of its own: the toolkit asks for the text of
// each row it draws, and the row's CP932 bytes are decoded then. So a listing of
// millions of lines opens at once and scrolls smoothly. UI thread only.
#include <wx/listctrl.h>

#include "sarbelin/listing_view.h"

class CListingList : public wxListCtrl {
public:
    CListingList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Shows listing's lines (not owned; it must outlive the list or be replaced).
    void SetListing(const korvanel::ListingView* listing);

    // Like the template's list box: no tab stop (a click still gives it the focus).
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    const korvanel::ListingView* m_listing = nullptr;
};
