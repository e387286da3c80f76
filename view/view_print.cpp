// SPDX-License-Identifier: GPL-3.0-or-later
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
        MapScreenPixelsToPage(*dc);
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
    // As wxPrintout::MapScreenSizeToPage, also for a context that does not know its
    // own size (a PDF surface wrapped in a wxGCDC): its size is then the page's.
    void MapScreenPixelsToPage(wxDC& dc)
    {
        int screenX = 0, screenY = 0, printerX = 0, printerY = 0, pageX = 0, pageY = 0, w = 0, h = 0;
        GetPPIScreen(&screenX, &screenY);
        GetPPIPrinter(&printerX, &printerY);
        GetPageSizePixels(&pageX, &pageY);
        dc.GetSize(&w, &h);
        if (w <= 0 || h <= 0) {
            w = pageX;
            h = pageY;
        }
        if (screenX <= 0 || screenY <= 0 || pageX <= 0 || pageY <= 0) return;
        dc.SetUserScale(double(printerX) * w / (double(screenX) * pageX),
                        double(printerY) * h / (double(screenY) * pageY));
        dc.SetDeviceOrigin(0, 0);
    }

    CKorvanelView* m_view;
};

}  // namespace

wxPrintout* CKorvanelView::OnCreatePrintout()
{
    return new CKorvanelPrintout(this, GetDocument() ? GetDocument()->GetUserReadableName() : wxString("Korvanel"));
}
