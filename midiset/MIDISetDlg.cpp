// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI device settings dialog. UI thread only.
//
// Error policy: the dialog shows no message. A device whose name cannot be read still
// gets its entry (UnreadableName), so list positions and device numbers stay aligned.
#include "midiset/MIDISetDlg.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "platform/device_choice.h"
#include "ui/dialog_font.h"

CMIDISetDlg::Devices CMIDISetDlg::s_devices = {&midiInGetNumDevs, &midiInGetDevName, &midiOutGetNumDevs,
                                               &midiOutGetDevName};

std::string CMIDISetDlg::ShownName(const std::string& name)
{
    // Output 0 is named in English for korvanel-cli; the window says it in Japanese.
    constexpr std::string_view kSynth = "Built-in synthesizer";
    if (name.compare(0, kSynth.size(), kSynth) == 0) return "内蔵シンセサイザー" + name.substr(kSynth.size());
    return name;
}

std::string CMIDISetDlg::UnreadableName(uint32_t id)
{
    char text[64];
    std::snprintf(text, sizeof text, "デバイス %u (名前を読み取れません)", static_cast<unsigned>(id));
    return text;
}

std::string CMIDISetDlg::MissingName(const std::string& name)
{
    return name + " (見つかりません)";
}

CMIDISetDlg::CMIDISetDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("MIDI設定"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetFont(MinchoDialogFont(12));
    SetClientSize(ConvertDialogToPixels(wxSize(212, 84)));
    CreateControls();
    CentreOnOwner(parent);

    Bind(wxEVT_INIT_DIALOG, &CMIDISetDlg::OnInitDialog, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { End(kEndCancel); }, wxID_CANCEL);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelChange(m_pIn, m_in, m_nInDevNum); }, IDC_MIDI_IN);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelChange(m_pOut, m_out, m_nOutDevNum); }, IDC_MIDI_OUT);
    Bind(wxEVT_CHAR_HOOK, &CMIDISetDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMIDISetDlg::OnCloseWindow, this);
}

// With no parent the main window owns the dialog: it opens over that window, not in
// the middle of the screen.
void CMIDISetDlg::CentreOnOwner(wxWindow* parent)
{
    wxWindow* owner = parent ? parent : wxTheApp->GetTopWindow();
    if (!owner || !owner->IsShown()) {
        Centre();
        return;
    }
    wxRect area = owner->GetScreenRect();
    wxSize size = GetSize();
    Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

void CMIDISetDlg::CreateControls()
{
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int cx, int cy) { return ConvertDialogToPixels(wxSize(cx, cy)); };
    // In the template's order, which is also the tab order.
    auto* ok = new wxButton(this, wxID_OK, "OK", at(162, 46), size(45, 14));
    ok->SetDefault();
    new wxButton(this, wxID_CANCEL, wxString::FromUTF8("ｷｬﾝｾﾙ"), at(162, 65), size(45, 14));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("MIDI入力デバイス(&I):"), at(8, 5), size(100, 9),
                     wxST_NO_AUTORESIZE);
    m_pIn = new wxChoice(this, IDC_MIDI_IN, at(9, 16), wxSize(size(143, 26).x, -1));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("MIDI出力デバイス(&O):"), at(7, 34), size(91, 8),
                     wxST_NO_AUTORESIZE);
    m_pOut = new wxChoice(this, IDC_MIDI_OUT, at(10, 45), wxSize(size(143, 29).x, -1));
    m_pThrough =
        new wxCheckBox(this, IDC_THROUGH, wxString::FromUTF8("&MIDI録音入力を出力に送る"), at(9, 68), size(146, 10));
}

// A missing chosen device's entry (after the real ones) is the selection; otherwise the
// number's entry, or none for -1 or a number the list does not hold.
void CMIDISetDlg::Select(wxChoice* list, const Listed& listed, int32_t number)
{
    if (listed.missingEntry) {
        list->SetSelection(static_cast<int>(listed.names.size()));
        return;
    }
    const bool held = number >= 0 && static_cast<uint32_t>(number) < list->GetCount();
    list->SetSelection(held ? number : wxNOT_FOUND);
}

bool CMIDISetDlg::TransferDataToWindow()
{
    Select(m_pIn, m_in, m_nInDevNum);
    Select(m_pOut, m_out, m_nOutDevNum);
    m_pThrough->SetValue(m_bThrough != 0);
    return true;
}

// The entry of a missing device keeps the choice as it was given.
void CMIDISetDlg::Take(wxChoice* list, Listed& listed, int32_t& number, std::string& name)
{
    const int selection = list->GetSelection();  // wxNOT_FOUND is -1
    listed.taken = selection;
    if (listed.IsMissingEntry(selection)) return;
    number = selection;
    name =
        selection >= 0 && static_cast<size_t>(selection) < listed.names.size() ? listed.names[size_t(selection)] : "";
}

bool CMIDISetDlg::TransferDataFromWindow()
{
    Take(m_pIn, m_in, m_nInDevNum, m_strInDevName);
    Take(m_pOut, m_out, m_nOutDevNum, m_strOutDevName);
    m_bThrough = m_pThrough->GetValue() ? 1 : 0;
    return true;
}

void CMIDISetDlg::Fill(wxChoice* list, Listed& listed, uint32_t count, MMRESULT (*name)(uint32_t, std::string&),
                       int32_t& number, const std::string& chosenName)
{
    list->Clear();
    listed = Listed{};
    for (uint32_t id = 0; id < count; ++id) {
        std::string text;
        if (name(id, text) != MMSYSERR_NOERROR) text.clear();
        listed.names.push_back(text);
        list->Append(wxString::FromUTF8(text.empty() ? UnreadableName(id) : ShownName(text)));
    }
    listed.named = !chosenName.empty();
    if (!listed.named) return;
    // The chosen device is the one of that name, wherever it is listed now.
    const korvanel::PresentDevice present = korvanel::FindChosen({number, chosenName}, listed.names);
    if (!present.missing) {
        number = present.number;
        return;
    }
    listed.missingEntry = true;
    list->Append(wxString::FromUTF8(MissingName(chosenName)));
}

void CMIDISetDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (m_bInitialised) return;  // once per dialog, at its first show
    m_bInitialised = true;
    // The exchange runs while the lists are still empty: only the check box takes it.
    TransferDataToWindow();
    Fill(m_pIn, m_in, s_devices.inCount(), s_devices.inName, m_nInDevNum, m_strInDevName);
    Fill(m_pOut, m_out, s_devices.outCount(), s_devices.outName, m_nOutDevNum, m_strOutDevName);
    TransferDataToWindow();
    m_in.shown = m_in.taken = m_pIn->GetSelection();
    m_out.shown = m_out.taken = m_pOut->GetSelection();
    WidenListsToTheirNames();
    // The default button has the focus, as Enter answers it.
    FindWindow(wxID_OK)->SetFocus();
}

// A name longer than its list is shown whole: both lists grow by what the longest
// needs, the buttons move right by as much, and the dialog grows with them.
void CMIDISetDlg::WidenListsToTheirNames()
{
    int extra = 0;
    for (wxChoice* list : {m_pIn, m_pOut}) extra = std::max(extra, list->GetBestSize().x - list->GetSize().x);
    if (extra <= 0) return;
    for (wxChoice* list : {m_pIn, m_pOut}) list->SetSize(list->GetSize().x + extra, -1);
    for (int id : {wxID_OK, wxID_CANCEL}) {
        wxWindow* button = FindWindow(id);
        button->Move(button->GetPosition().x + extra, button->GetPosition().y);
    }
    SetClientSize(GetClientSize().x + extra, GetClientSize().y);
}

void CMIDISetDlg::OnSelChange(wxChoice* list, const Listed& listed, int32_t& number)
{
    const int selection = list->GetSelection();
    if (listed.IsMissingEntry(selection)) return;
    number = selection;
}

void CMIDISetDlg::OnOK()
{
    TransferDataFromWindow();
    End(kEndOk);
}

void CMIDISetDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        End(kEndCancel);
        return;
    }
    // Enter presses a focused push button, otherwise the default one (OK).
    int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !dynamic_cast<wxButton*>(FindFocus())) {
        OnOK();
        return;
    }
    event.Skip();
}

void CMIDISetDlg::OnCloseWindow(wxCloseEvent&)
{
    End(kEndCancel);
}

void CMIDISetDlg::End(int result)
{
    if (IsModal()) {
        EndModal(result);
        return;
    }
    // Shown without a modal loop (a test drives it so): keep the result and hide.
    SetReturnCode(result);
    Hide();
}
