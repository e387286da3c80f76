// SPDX-License-Identifier: GPL-3.0-or-later
// Detail information: the dialog of libsarbelin for the open song. UI thread only.
#include "document/KorvanelDoc.h"
#include "sarbelin/sarbelin.h"
#include "view/KorvanelView.h"

void CKorvanelView::OnDetailInfo()
{
    // The menu rule greys the item without a path, but a popup's items are enabled
    // when it opens: check again here.
    CKorvanelDoc* doc = GetDocument();
    if (!doc || doc->PathName().empty()) return;
    DispSarbelinDlg(GetFrame(), doc);
}
