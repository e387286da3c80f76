// Printing and print preview: the framework's commands with the view's printout, one
// page holding the same picture as the screen.
#include <wx/docview.h>
#include <wx/print.h>

#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"

namespace {

class CKorvanelPrintout : public wxDocPrintout {
public:
    CKorvanelPrintout(CKorvanelView* view, const wxString& title) : wxDocPrintout(view, title), m_view(view) {}

    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || page != 1) return false;
        // One logical unit is one screen pixel, as on the screen.
        MapScreenSizeToPage();
        dc->SetPen(*wxBLACK_PEN);
        dc->SetBrush(*wxWHITE_BRUSH);
        dc->SetFont(*wxNORMAL_FONT);
        dc->SetTextForeground(*wxBLACK);
        m_view->SetPaintClip(std::nullopt);
        m_view->OnDraw(dc);
        return true;
    }
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = *maxPage = *fromPage = *toPage = 1;
    }

private:
    CKorvanelView* m_view;
};

}  // namespace

wxPrintout* CKorvanelView::OnCreatePrintout()
{
    return new CKorvanelPrintout(this, GetDocument() ? GetDocument()->GetUserReadableName() : wxString("Korvanel"));
}
