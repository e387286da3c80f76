// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_frame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "platform/profile.h"
#include "tomvalek/keyboard_handler.h"
#include "tomvalek/keyboard_panel.h"

namespace {
constexpr long kStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW;
constexpr const char* kSection = "Tomvalek";
constexpr const char* kChannelKey = "nChannel";  // 1-16
constexpr const char* kProgramKey = "nProgram";  // 1-128

// A stored value outside its range is read as the first of it.
int StoredSetting(const char* key, int highest)
{
    const long value = korvanel::ProfileReadInt(kSection, key, 1);
    return value >= 1 && value <= highest ? int(value) : 1;
}

wxString NoteName(int note)
{
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return wxString::Format("%s%d", kNames[note % 12], note / 12 - 1);
}

wxRect DisplayArea(const wxWindow* window)
{
    const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}
}  // namespace

KeyboardFrame::KeyboardFrame(wxWindow* parent, KeyboardHandler* handler)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8("キーボード"), wxDefaultPosition, wxDefaultSize,
              parent ? kStyle | wxFRAME_FLOAT_ON_PARENT : kStyle, "tomvalek-keyboard")
{
    auto* controls = new wxPanel(this);
    m_pChannel = new wxChoice(controls, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                              kChannelName);
    for (int channel = 1; channel <= 16; ++channel) m_pChannel->Append(wxString::Format("%d", channel));
    m_pChannel->SetSelection(StoredSetting(kChannelKey, 16) - 1);
    m_pProgram =
        new wxSpinCtrl(controls, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 1, 128, StoredSetting(kProgramKey, 128), kProgramName);
    m_pOctave = new wxStaticText(controls, wxID_ANY, wxString());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const auto label = [&](const char* text) {
        row->Add(new wxStaticText(controls, wxID_ANY, wxString::FromUTF8(text)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                 8);
    };
    label("チャンネル");
    row->Add(m_pChannel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    label("プログラム");
    row->Add(m_pProgram, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(m_pOctave, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    controls->SetSizer(row);

    m_pPanel = new KeyboardPanel(this, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(controls, 0, wxEXPAND);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    ShowOctave(m_pPanel->KeysBase());
    m_pPanel->OnKeysBase([this](int base) { ShowOctave(base); });
    SetHandler(handler);

    m_pChannel->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        OnSoundChosen();
        m_pPanel->SetFocus();
    });
    m_pProgram->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnSoundChosen(); });
    // Enter hands the computer keys back to the notes.
    m_pProgram->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_pPanel->SetFocus(); });
    Bind(wxEVT_CLOSE_WINDOW, &KeyboardFrame::OnClose, this);
}

void KeyboardFrame::SetHandler(KeyboardHandler* handler)
{
    m_pHandler = handler;
    m_pPanel->SetHandler(handler);
    if (m_pHandler) m_pHandler->ChooseSound(Channel() - 1, Program() - 1, false);
}

int KeyboardFrame::Channel() const
{
    return m_pChannel->GetSelection() + 1;
}

int KeyboardFrame::Program() const
{
    return m_pProgram->GetValue();
}

void KeyboardFrame::OnSoundChosen()
{
    m_pPanel->ReleaseAll();
    korvanel::ProfileWriteInt(kSection, kChannelKey, Channel());
    korvanel::ProfileWriteInt(kSection, kProgramKey, Program());
    korvanel::ProfileFlush();
    if (m_pHandler) m_pHandler->ChooseSound(Channel() - 1, Program() - 1, true);
}

void KeyboardFrame::ShowOctave(int base)
{
    m_pOctave->SetLabel(wxString::FromUTF8("Z = ") + NoteName(base) + wxString::FromUTF8("  (← → オクターブ)"));
}

void KeyboardFrame::ShowBeside()
{
    if (!m_bPlaced) {
        PlaceBesideParent();
        m_bPlaced = true;
    }
    Show(true);
    Raise();
    m_pPanel->SetFocus();  // the computer keys play the notes
}

bool KeyboardFrame::Show(bool show)
{
    if (!show) m_pPanel->ReleaseAll();
    return wxFrame::Show(show);
}

void KeyboardFrame::SetStatus(const wxString& text)
{
    wxStatusBar* bar = GetStatusBar();
    if (text.empty()) {
        if (bar) bar->SetStatusText(wxString());
        return;
    }
    if (!bar) {
        // Made on first need, and the window grows by its height so the keys keep theirs.
        const wxSize keys = GetClientSize();
        bar = CreateStatusBar(1, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
        SetClientSize(keys.x, keys.y + bar->GetSize().y);
    }
    bar->SetStatusText(text);
}

// Below the parent frame, left edges aligned; moved up or left as far as needed to stay
// on the parent's display. Without a parent, centred on the first display.
void KeyboardFrame::PlaceBesideParent()
{
    wxWindow* parent = GetParent();
    const wxRect area = DisplayArea(parent);
    const wxSize size = GetSize();
    if (!parent) {
        Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
        return;
    }
    const wxRect owner = parent->GetScreenRect();
    int x = owner.x;
    int y = owner.GetBottom() + 1;
    x = std::max(std::min(x, area.GetRight() + 1 - size.x), area.x);
    y = std::max(std::min(y, area.GetBottom() + 1 - size.y), area.y);
    Move(x, y);
}

bool KeyboardFrame::OthersKeepAppAlive() const
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* tlw = static_cast<wxTopLevelWindow*>(window);
        if (tlw != this && !tlw->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(tlw) &&
            tlw->ShouldPreventAppExit())
            return true;
    }
    return false;
}

// The close box only hides the window. A close that cannot be refused, or one asked for
// while the program is ending (the owner going away, or no other window left to come
// back to), is let through, so the keyboard never holds the program open.
void KeyboardFrame::OnClose(wxCloseEvent& event)
{
    wxWindow* parent = GetParent();
    const bool ending = parent ? parent->IsBeingDeleted() : !OthersKeepAppAlive();
    if (event.CanVeto() && !ending) {
        event.Veto();
        Hide();
        return;
    }
    m_pPanel->ReleaseAll();
    event.Skip();
}
