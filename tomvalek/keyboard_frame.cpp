// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_frame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "tomvalek/keyboard_panel.h"

namespace {
constexpr long kStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW;

wxRect DisplayArea(const wxWindow* window) {
    const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}
}  // namespace

KeyboardFrame::KeyboardFrame(wxWindow* parent, KeyboardHandler* handler)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8("キーボード"), wxDefaultPosition,
              wxDefaultSize, parent ? kStyle | wxFRAME_FLOAT_ON_PARENT : kStyle,
              "tomvalek-keyboard") {
    m_pPanel = new KeyboardPanel(this, handler);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &KeyboardFrame::OnClose, this);
}

void KeyboardFrame::SetHandler(KeyboardHandler* handler) { m_pPanel->SetHandler(handler); }

void KeyboardFrame::ShowBeside() {
    if (!m_bPlaced) {
        PlaceBesideParent();
        m_bPlaced = true;
    }
    Show(true);
    Raise();
}

bool KeyboardFrame::Show(bool show) {
    if (!show) m_pPanel->ReleaseAll();
    return wxFrame::Show(show);
}

void KeyboardFrame::SetStatus(const wxString& text) {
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
void KeyboardFrame::PlaceBesideParent() {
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

bool KeyboardFrame::OthersKeepAppAlive() const {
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
void KeyboardFrame::OnClose(wxCloseEvent& event) {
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
