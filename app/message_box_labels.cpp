// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_box_labels.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace korvanel::app {

// Picks the labels by the box's style. Yes/No is tested first because such a box may carry
// wxCANCEL too, and its one call covers all three buttons.
void LabelMessageBoxButtons(wxMessageDialog& box)
{
    const long style = box.GetMessageDialogStyle();
    if (style & wxYES_NO)
        box.SetYesNoCancelLabels(wxGetTranslation("&Yes"), wxGetTranslation("&No"), wxGetTranslation("Cancel"));
    else if (style & wxCANCEL)
        box.SetOKCancelLabels(wxGetTranslation("&OK"), wxGetTranslation("Cancel"));
}

}  // namespace korvanel::app
