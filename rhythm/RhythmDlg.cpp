// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm machine dialog. Everything runs on the UI thread; the only data shared
// with quilmo's player is g_aRhythmSong.
//
// Error policy: quilmo's results are not looked at, except the open's: when the
// output cannot be opened the dialog is set up all the same and says why through
// ShowError; Start tries the open again and, while it fails, says why and plays
// nothing. An output that goes away while the rhythm plays (quilmo's notification)
// stops it, says why, and makes Start available again. Values are never checked here; the song builder makes them safe.
#include "rhythm/RhythmDlg.h"

#include <cstddef>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "document/report.h"
#include "rhythm/arrow_bar.h"
#include "ui/dialog_font.h"
#include "metronome/rhythm_text.h"

static_assert(sizeof(DirectSongEvent) == sizeof(korvanel::RhythmSongEntry) &&
                  offsetof(DirectSongEvent, dwTime) == offsetof(korvanel::RhythmSongEntry, dwTime) &&
                  offsetof(DirectSongEvent, dwMsg) == offsetof(korvanel::RhythmSongEntry, dwMsg),
              "the metronome song's entries must have quilmo's layout");

DirectSongEvent g_aRhythmSong[korvanel::kRhythmSongEntries];

CRhythmDlg::Output CRhythmDlg::s_output = {&MIDIOutDirectOpen, &MIDIOutDirectSong, &MIDIOutDirectClose};

namespace {

struct BarRange {
    int bar;
    int text;
    int min;
    int max;
    int limit;  // the arrows never take a value above this
};

// The five bars, their texts and ranges; the lower limit of every value is 1.
constexpr BarRange kBars[] = {
    {CRhythmDlg::IDC_TEMPO_BAR, CRhythmDlg::IDC_TEMPO, 40, 180, 180},
    {CRhythmDlg::IDC_CH1_BAR, CRhythmDlg::IDC_CH1, 1, 16, 16},
    {CRhythmDlg::IDC_CH2_BAR, CRhythmDlg::IDC_CH2, 1, 16, 16},
    {CRhythmDlg::IDC_PITCH1_BAR, CRhythmDlg::IDC_PITCH1, 20, 100, 100},
    {CRhythmDlg::IDC_PITCH2_BAR, CRhythmDlg::IDC_PITCH2, 20, 100, 100},
};

const BarRange* FindBar(int id)
{
    for (const BarRange& bar : kBars)
        if (bar.bar == id) return &bar;
    return nullptr;
}

wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

}  // namespace

CRhythmDlg::CRhythmDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("リズム"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetFont(MinchoDialogFont(11));
    SetClientSize(DluSize(194, 91));
    CreateControls();
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CRhythmDlg::OnInitDialog, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, IDC_START);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); }, IDC_STOP);
    Bind(EVT_MCINOTIFY, &CRhythmDlg::OnOutputLost, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { End(kEndCancel); }, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &CRhythmDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CRhythmDlg::OnCloseWindow, this);
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &CRhythmDlg::OnVScroll, this);
}

wxPoint CRhythmDlg::Dlu(int x, int y) const
{
    return ConvertDialogToPixels(wxPoint(x, y));
}
wxSize CRhythmDlg::DluSize(int cx, int cy) const
{
    return ConvertDialogToPixels(wxSize(cx, cy));
}

void CRhythmDlg::CreateControls()
{
    auto bar = [this](int id, int x, int y, int cx, int cy) { new CArrowBar(this, id, Dlu(x, y), DluSize(cx, cy)); };
    auto text = [this](int id, const char* label, int x, int y, int cx, int cy, long align) {
        return new wxStaticText(this, id, wxString::FromUTF8(label), Dlu(x, y), DluSize(cx, cy),
                                align | wxST_NO_AUTORESIZE);
    };
    // In the template's order, which is also the tab order.
    bar(IDC_TEMPO_BAR, 72, 29, 12, 10);
    m_pList = new wxChoice(this, IDC_RHYTHM_LIST, Dlu(8, 9), wxSize(DluSize(119, 39).x, -1));
    new wxStaticBox(this, wxID_ANY, wxString::FromUTF8("ﾁｬﾝﾈﾙ/ﾋﾟｯﾁ"), Dlu(7, 45), DluSize(123, 39));
    bar(IDC_CH1_BAR, 66, 56, 14, 10);
    bar(IDC_PITCH1_BAR, 110, 56, 14, 10);
    text(IDC_CH2, "CH2", 49, 69, 15, 8, wxALIGN_RIGHT);
    bar(IDC_CH2_BAR, 66, 69, 14, 10);
    bar(IDC_PITCH2_BAR, 110, 69, 14, 10);
    new wxButton(this, IDC_START, wxString::FromUTF8("ｽﾀｰﾄ(&S)"), Dlu(138, 7), DluSize(50, 14));
    new wxButton(this, IDC_STOP, wxString::FromUTF8("ｽﾄｯﾌﾟ(&T)"), Dlu(138, 67), DluSize(50, 14));
    text(IDC_TEMPO, "IDC_TEMPO", 41, 30, 25, 7, wxALIGN_RIGHT);
    text(IDC_CH1, "CH1", 47, 56, 17, 8, wxALIGN_RIGHT);
    text(IDC_PITCH2, "PITCH2", 81, 69, 27, 9, wxALIGN_RIGHT);
    text(IDC_PITCH1, "PITCH1", 81, 56, 27, 9, wxALIGN_RIGHT);
    text(IDC_RHYTHM, "IDC_RHYTHM", 83, 30, 47, 9, wxALIGN_LEFT)->Hide();
    text(wxID_ANY, "1拍め:", 20, 56, 25, 8, wxALIGN_RIGHT);
    text(wxID_ANY, "他の拍:", 12, 68, 33, 11, wxALIGN_RIGHT);
    text(wxID_ANY, "テンポ:", 8, 30, 30, 8, wxALIGN_RIGHT);
}

CArrowBar* CRhythmDlg::Bar(int id) const
{
    return dynamic_cast<CArrowBar*>(FindWindow(id));
}
wxStaticText* CRhythmDlg::Text(int id) const
{
    return dynamic_cast<wxStaticText*>(FindWindow(id));
}

bool CRhythmDlg::TransferDataToWindow()
{
    Text(IDC_CH1)->SetLabel(Wx(m_strCh1));
    Text(IDC_CH2)->SetLabel(Wx(m_strCh2));
    Text(IDC_PITCH1)->SetLabel(Wx(m_strPitch1));
    Text(IDC_PITCH2)->SetLabel(Wx(m_strPitch2));
    Text(IDC_TEMPO)->SetLabel(Wx(m_strTempo));
    Text(IDC_RHYTHM)->SetLabel(Wx(m_strRhythm));
    return true;
}

bool CRhythmDlg::TransferDataFromWindow()
{
    m_strCh1 = Utf8(Text(IDC_CH1)->GetLabel());
    m_strCh2 = Utf8(Text(IDC_CH2)->GetLabel());
    m_strPitch1 = Utf8(Text(IDC_PITCH1)->GetLabel());
    m_strPitch2 = Utf8(Text(IDC_PITCH2)->GetLabel());
    m_strTempo = Utf8(Text(IDC_TEMPO)->GetLabel());
    m_strRhythm = Utf8(Text(IDC_RHYTHM)->GetLabel());
    return true;
}

int CRhythmDlg::ShowModal()
{
    int result = wxDialog::ShowModal();
    OnDestroyDialog();
    return result;
}

void CRhythmDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (m_bInitialised) return;  // once per dialog, at its first show
    m_bInitialised = true;
    TransferDataToWindow();
    OpenOutput(false);

    for (int i = 0; korvanel::kRhythmPatternNames[i][0] != '\0'; ++i)
        m_pList->Append(wxString::FromUTF8(korvanel::kRhythmPatternNames[i]));
    int n = korvanel::PatternSelectionFromText(m_strRhythm);
    m_pList->SetSelection(n < static_cast<int>(m_pList->GetCount()) ? n : wxNOT_FOUND);

    for (const BarRange& range : kBars) Bar(range.bar)->SetScrollRange(range.min, range.max);
    Bar(IDC_TEMPO_BAR)->SetScrollPos(korvanel::CStringToInt(m_strTempo));
    Bar(IDC_CH1_BAR)->SetScrollPos(korvanel::CStringToInt(m_strCh1));
    Bar(IDC_CH2_BAR)->SetScrollPos(korvanel::CStringToInt(m_strCh2));
    Bar(IDC_PITCH1_BAR)->SetScrollPos(korvanel::CStringToInt(m_strPitch1));
    Bar(IDC_PITCH2_BAR)->SetScrollPos(korvanel::CStringToInt(m_strPitch2));
    m_pList->SetFocus();
}

bool CRhythmDlg::OpenOutput(bool now)
{
    const uint32_t result = s_output.open(this, kOutputWord);
    m_bOutputOpen = result == 0;
    if (m_bOutputOpen) return true;
    std::string why = QuilmoLastError();
    if (why.empty()) midiGetErrorText(result, why);
    const std::string text = "リズムマシンの出力デバイスを開けません: " + why;
    // At the first show the box waits until the dialog is on screen, above it.
    if (now) {
        ShowError(text);
    } else {
        CallAfter([text] { ShowError(text); });
    }
    return false;
}

void CRhythmDlg::OnStart()
{
    if (!m_bOutputOpen && !OpenOutput(true)) return;  // said why; Start stays available
    FindWindow(IDC_START)->Disable();                 // for the rest of this dialog's life
    // A disabled button that keeps the focus takes Esc and Enter from the dialog.
    FindWindow(IDC_STOP)->SetFocus();
    auto number = [this](int id) { return korvanel::CStringToInt(Utf8(Text(id)->GetLabel())); };
    korvanel::RhythmParams params;
    params.tempo = number(IDC_TEMPO);
    params.pitch1 = number(IDC_PITCH1);
    params.ch1 = number(IDC_CH1);
    params.pitch2 = number(IDC_PITCH2);
    params.ch2 = number(IDC_CH2);
    // No pattern selected (a bare dialog, or a stored number naming no entry): the first.
    params.beatsPerBar = korvanel::BeatsPerBarFromEntry(Utf8(m_pList->GetStringSelection()));

    korvanel::RhythmSong song;
    korvanel::BuildRhythmSong(params, song);
    for (size_t i = 0; i < song.size(); ++i) g_aRhythmSong[i] = {song[i].dwTime, song[i].dwMsg};
    s_output.song(g_aRhythmSong);
}

void CRhythmDlg::OnStop()
{
    s_output.close(kOutputWord);
    End(kEndStop);
}

void CRhythmDlg::OnOutputLost(wxThreadEvent& event)
{
    if (event.GetInt() != MCI_NOTIFY_FAILURE) return;
    // The output went away under the rhythm (its port, or the MIDI or audio server):
    // closed here, and opened again by the next Start.
    s_output.close(kOutputWord);
    m_bOutputOpen = false;
    FindWindow(IDC_START)->Enable();
    FindWindow(IDC_START)->SetFocus();
    ShowError("リズムを止めました: " + event.GetString().utf8_string());
}

void CRhythmDlg::OnOK()
{
    TransferDataFromWindow();
    End(kEndOk);
}

void CRhythmDlg::OnDestroyDialog()
{
    if (!m_bInitialised) return;  // never shown: nothing was chosen or opened
    // Only a pattern the user could see and choose; a stored value that names no entry
    // stays as it was.
    if (m_pList->GetSelection() != wxNOT_FOUND) m_strRhythm = Utf8(m_pList->GetStringSelection());
    s_output.close(kOutputWord);
}

void CRhythmDlg::OnVScroll(wxScrollEvent& event)
{
    const BarRange* range = FindBar(event.GetId());
    CArrowBar* bar = range ? Bar(range->bar) : nullptr;
    if (!bar) return;
    s_output.close(kOutputWord);  // an arrow stops a running rhythm; Start stays disabled

    int v = bar->GetScrollPos();
    if (event.GetEventType() == wxEVT_SCROLL_LINEUP)
        ++v;
    else if (event.GetEventType() == wxEVT_SCROLL_LINEDOWN)
        --v;
    if (v < 1) v = 1;
    if (v > range->limit) v = range->limit;
    // The text takes v before the bar confines it; the end-of-scroll notification
    // that follows every press rewrites it from the bar's own position.
    bar->SetScrollPos(v);
    Text(range->text)->SetLabel(Wx(korvanel::IntToCString(v)));
}

void CRhythmDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        End(kEndCancel);
        return;
    }
    // Enter is the OK command unless a push button has the focus (which it presses).
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !dynamic_cast<wxButton*>(FindFocus())) {
        OnOK();
        return;
    }
    event.Skip();
}

void CRhythmDlg::OnCloseWindow(wxCloseEvent&)
{
    End(kEndCancel);
}

void CRhythmDlg::End(int result)
{
    if (IsModal()) {
        EndModal(result);
        return;
    }
    // Shown without a modal loop (a test drives it so): keep the result and hide.
    SetReturnCode(result);
    Hide();
}
