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

#include "rhythm/dialog_font.h"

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

CMIDISetDlg::CMIDISetDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("MIDI設定"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetFont(MinchoDialogFont(12));
    SetClientSize(ConvertDialogToPixels(wxSize(212, 84)));
    CreateControls();
    CentreOnOwner(parent);

    Bind(wxEVT_INIT_DIALOG, &CMIDISetDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(kEndCancel); }, wxID_CANCEL);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_nInDevNum = m_pIn->GetSelection(); }, IDC_MIDI_IN);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_nOutDevNum = m_pOut->GetSelection(); }, IDC_MIDI_OUT);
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
    m_pThrough = new wxCheckBox(this, IDC_THROUGH, wxString::FromUTF8("&MIDI録音入力を出力に送る"), at(9, 68),
                                size(146, 10));
}

bool CMIDISetDlg::TransferDataToWindow()
{
    auto select = [](wxChoice* list, int32_t index) {
        bool held = index >= 0 && static_cast<uint32_t>(index) < list->GetCount();
        list->SetSelection(held ? index : wxNOT_FOUND);
    };
    select(m_pIn, m_nInDevNum);
    select(m_pOut, m_nOutDevNum);
    m_pThrough->SetValue(m_bThrough != 0);
    return true;
}

bool CMIDISetDlg::TransferDataFromWindow()
{
    m_nInDevNum = m_pIn->GetSelection();  // wxNOT_FOUND is -1
    m_nOutDevNum = m_pOut->GetSelection();
    m_bThrough = m_pThrough->GetValue() ? 1 : 0;
    return true;
}

void CMIDISetDlg::Fill(wxChoice* list, uint32_t count, MMRESULT (*name)(uint32_t, std::string&))
{
    list->Clear();
    for (uint32_t id = 0; id < count; ++id) {
        std::string text;
        if (name(id, text) != MMSYSERR_NOERROR || text.empty()) text = UnreadableName(id);
        list->Append(wxString::FromUTF8(ShownName(text)));
    }
}

void CMIDISetDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (m_bInitialised) return;  // once per dialog, at its first show
    m_bInitialised = true;
    // The exchange runs while the lists are still empty: only the check box takes it.
    TransferDataToWindow();
    Fill(m_pIn, s_devices.inCount(), s_devices.inName);
    Fill(m_pOut, s_devices.outCount(), s_devices.outName);
    TransferDataToWindow();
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
