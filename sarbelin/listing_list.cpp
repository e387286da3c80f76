// SPDX-License-Identifier: GPL-3.0-or-later
#include "sarbelin/listing_list.h"

#include <algorithm>

#include "text/cp932.h"

CListingList::CListingList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(
          parent, id, pos, size,
          wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL)
{
    InsertColumn(0, wxString());
}

void CListingList::SetListing(const korvanel::ListingView* listing)
{
    m_listing = listing;
    const size_t count = listing ? listing->LineCount() : 0;
    // The column is as wide as the widest line, so the horizontal scroll bar reaches
    // the end of every line. Lines are measured by their longest in bytes: in CP932 a
    // byte is a half-width cell and a pair a full-width one, which a Japanese face
    // draws in proportion, and it spares measuring every line.
    int width = GetClientSize().x;
    if (count > 0) {
        const wxString longest(korvanel::Cp932ToWide(listing->Line(listing->LongestLine())));
        width = std::max(width, GetTextExtent(longest + wxS("MM")).x);
    }
    SetColumnWidth(0, width);
    SetItemCount(static_cast<long>(count));
    Refresh();
}

wxString CListingList::OnGetItemText(long item, long) const
{
    if (!m_listing || item < 0 || static_cast<size_t>(item) >= m_listing->LineCount()) return wxString();
    return wxString(korvanel::Cp932ToWide(m_listing->Line(static_cast<size_t>(item))));
}
