// SPDX-License-Identifier: GPL-3.0-or-later
// The detail-information dialog. UI thread only.
//
// Error policy: the listing never fails to build short of memory (or a system without
// the CP932 converter); that is told in a message box and the dialog stays open. A log
// that cannot be written is told in a message box with the reason, and in a line on
// standard error; the dialog stays open with its listing.
#include "sarbelin/SMFInfoDlg.h"

#include <cstdio>
#include <exception>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include "document/KorvanelDoc.h"
#include "document/messages_ja.h"
#include "ui/dialog_font.h"
#include "sarbelin/listing_list.h"
#include "sarbelin/listing_log.h"

namespace {

const wxString kLogCaption = wxString::FromUTF8("MIDIファイル詳細情報");

}  // namespace

CSMFInfoDlg::CSMFInfoDlg(wxWindow* parent, CKorvanelDoc* document)
    // Caption bar and modal frame; no system menu, so no close box.
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("SMF詳細情報"), wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_pDoc(document)
{
    SetFont(MinchoDialogFont(10));  // the template's font 10 "ＭＳ 明朝"
    SetClientSize(ConvertDialogToPixels(wxSize(296, 167)));
    CreateControls();
    if (parent) CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSMFInfoDlg::OnInitDialog, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { End(wxID_OK); }, IDC_CLOSE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLog(); }, IDC_LOG);
    Bind(wxEVT_CHAR_HOOK, &CSMFInfoDlg::OnCharHook, this);
    // No close box, but a window manager may still ask to close: as Esc.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(wxID_CANCEL); });
}

void CSMFInfoDlg::CreateControls()
{
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int cx, int cy) { return ConvertDialogToPixels(wxSize(cx, cy)); };
    // In the template's order, which is also the tab order.
    auto* close = new wxButton(this, IDC_CLOSE, "&Close", at(256, 144), size(38, 19));
    close->SetDefault();
    m_pList = new CListingList(this, IDC_LIST, at(5, 6), size(244, 157));
    new wxButton(this, IDC_LOG, "Log", at(256, 116), size(38, 19));
}

void CSMFInfoDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (m_bInitialised) return;  // once per dialog, at its first show
    m_bInitialised = true;
    FillList();
    // The first control that takes the focus.
    FindWindow(IDC_CLOSE)->SetFocus();
}

void CSMFInfoDlg::FillList()
{
    try {
        const CSong& song = *m_pDoc;  // the song records only; none of the document's code
        m_listing = korvanel::ListingView(m_pDoc->PathName(), song);
    } catch (const std::exception& e) {
        m_listing = korvanel::ListingView();
        wxMessageDialog box(this, wxString::FromUTF8("一覧を作れませんでした: ") + wxString::FromUTF8(e.what()),
                            kLogCaption, wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    m_pList->SetListing(&m_listing);
}

void CSMFInfoDlg::OnLog()
{
    const std::string prompt = std::string("ファイル ") + korvanel::kListingLogName + " に出力します.";
    wxMessageDialog ask(this, wxString::FromUTF8(prompt), kLogCaption, wxYES_NO | wxICON_NONE);
    if (ask.ShowModal() != wxID_YES) return;

    std::string error;
    try {
        const CSong& song = *m_pDoc;
        // Made a chunk at a time as it is written: the whole listing is never held.
        if (korvanel::WriteListingLog(m_pDoc->PathName(), song, korvanel::kListingLogName, error)) return;
    } catch (const std::exception& e) {  // no memory for a chunk of the listing
        error = e.what();
    }
    std::fprintf(stderr, "File could not be opened %s\n", error.c_str());
    const std::string text =
        std::string(korvanel::kListingLogName) + " に出力できませんでした。\n" + korvanel::JapaneseMessage(error);
    wxMessageDialog failed(this, wxString::FromUTF8(text), kLogCaption, wxOK | wxICON_ERROR);
    failed.ShowModal();
}

void CSMFInfoDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        End(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void CSMFInfoDlg::End(int result)
{
    if (IsModal()) {
        EndModal(result);
        return;
    }
    // Shown without a modal loop (a test drives it so): keep the result and hide.
    SetReturnCode(result);
    Hide();
}
