// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFrame.h"

#include <wx/artprov.h>
#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/DocManager.h"
#include "resource/ids.h"
#include "app/menu.h"
#include "app/strings.h"
#include "ui/menu_commands.h"

// Builds the main window around the document manager and keeps its bars current. Create makes the
// base frame first and then OnCreateBars adds the menu, the bars and the handlers, so a failure at
// either stage reaches the caller as false. From then on the manager's history callback drives
// RefreshRecentFiles, update events set the check marks, and idle events drive the lock-key panes.
// The frame only borrows the manager, and its destructor detaches the callback.
wxIMPLEMENT_DYNAMIC_CLASS(CMainFrame, wxDocParentFrame);

// One-shot switch: while set, OnCreateBars takes the tool bar as failed without making it, then
// clears the flag.
bool CMainFrame::s_failNextCreate = false;

namespace {

wxString U(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The indicator panes after the message pane, with the text each shows while on.
struct Indicator {
    int id;
    const char* text;
};
// The order is a contract: entry i is shown in pane i + 1, and the states in UpdateIndicators are
// listed in the same order. A new entry needs its state there too.
constexpr Indicator kIndicators[] = {
    {ID_INDICATOR_KANA, "ｶﾅ"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
};

}  // namespace

CMainFrame::~CMainFrame()
{
    // The callback captures this frame, and the application drops the manager only after the
    // window has gone. The pointer is still null if the base creation failed.
    if (m_manager) m_manager->SetHistoryChanged(nullptr);
    korvanel::ForgetBarCommands(this);
}

bool CMainFrame::Create(CKorvanelDocManager* manager)
{
    if (!wxDocParentFrame::Create(manager, nullptr, wxID_ANY, wxString::FromUTF8(korvanel::app::kAppName),
                                  wxDefaultPosition, wxSize(800, 600))) {
        wxLogDebug("frame creation failed");
        return false;
    }
    // Set before the bars are made, since OnCreateBars hangs the history callback on it.
    m_manager = manager;
    if (!OnCreateBars()) {
        Destroy();
        return false;
    }
    return true;
}

bool CMainFrame::OnCreateBars()
{
    korvanel::app::InstallMainMenu(this);
    SetAcceleratorTable(korvanel::app::MainAccelerators());

    if (s_failNextCreate || !CreateMainToolBar()) {
        s_failNextCreate = false;
        wxLogDebug("%s", wxString::FromUTF8("ツールバーの作成に失敗しました\n"));
        return false;
    }
    if (!CreateMainStatusBar()) {
        wxLogDebug("%s", wxString::FromUTF8("ステータスバーの作成に失敗しました\n"));
        return false;
    }

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ID_APP_EXIT);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleToolBar, this, ID_VIEW_TOOLBAR);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleStatusBar, this, ID_VIEW_STATUS_BAR);
    // The check mark is read from the bar itself, so the toggle handlers need not keep a state of
    // their own.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetToolBar() && GetToolBar()->IsShown()); },
        ID_VIEW_TOOLBAR);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar() && GetStatusBar()->IsShown()); },
        ID_VIEW_STATUS_BAR);
    // Cut, copy, paste and undo have no handler anywhere: greyed, as the original's
    // automatic command state does for commands without a handler.
    for (int id : {wxID_CUT, wxID_COPY, wxID_PASTE, wxID_UNDO})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        UpdateIndicators();
        // Lets wx go on with its own idle work, which this handler would otherwise end.
        e.Skip();
    });

    m_manager->SetHistoryChanged([this] { RefreshRecentFiles(); });
    // The list was loaded before the frame existed, so no callback has announced it yet.
    RefreshRecentFiles();
    return true;
}

bool CMainFrame::CreateMainToolBar()
{
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, ID_VIEW_TOOLBAR);
    if (!bar) return false;
    const wxSize size(16, 16);
    struct Tool {
        int id;
        const char* art;
    };
    const Tool tools[] = {
        {wxID_NEW, wxART_NEW},     {wxID_OPEN, wxART_FILE_OPEN}, {wxID_SAVE, wxART_FILE_SAVE}, {wxID_SEPARATOR, ""},
        {wxID_CUT, wxART_CUT},     {wxID_COPY, wxART_COPY},      {wxID_PASTE, wxART_PASTE},    {wxID_SEPARATOR, ""},
        {wxID_PRINT, wxART_PRINT}, {wxID_ABOUT, wxART_HELP},
    };
    for (const Tool& tool : tools) {
        if (tool.id == wxID_SEPARATOR) {
            bar->AddSeparator();
            continue;
        }
        const wxBitmap picture = wxArtProvider::GetBitmap(tool.art, wxART_TOOLBAR, size);
        bar->AddTool(tool.id, wxString(), picture, U(korvanel::app::CommandToolTip(tool.id)), wxITEM_NORMAL);
        bar->SetToolLongHelp(tool.id, U(korvanel::app::CommandPrompt(tool.id)));
    }
    // The tools added above take effect only once the bar is realized.
    return bar->Realize();
}

bool CMainFrame::CreateMainStatusBar()
{
    // The message pane, the four indicators, and the play time (kTimePane).
    wxStatusBar* bar = CreateStatusBar(int(std::size(kIndicators)) + 2, wxSTB_DEFAULT_STYLE, ID_VIEW_STATUS_BAR);
    if (!bar) return false;
    // A negative width is a share of what is left over: the message pane stretches, while the
    // others get fixed pixel widths below.
    int widths[std::size(kIndicators) + 2] = {-1};
    for (size_t i = 0; i < std::size(kIndicators); ++i)
        widths[i + 1] = bar->GetTextExtent(U(kIndicators[i].text)).GetWidth() + 16;
    widths[kTimePane] = bar->GetTextExtent(kTimePaneWidest).GetWidth() + kTimePanePadding;
    bar->SetStatusWidths(int(std::size(widths)), widths);
    SetStatusBarPane(0);
    SetStatusText(U(korvanel::app::kIdleText), 0);
    return true;
}

// The lock keys' indicators; there is no kana lock on this platform, so "ｶﾅ" stays blank.
void CMainFrame::UpdateIndicators()
{
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    const wxLongLong now = wxGetLocalTimeMillis();
    // Idle events can come in quick succession, so the keys are polled at most every 250 ms: after
    // a check at 1000, one at 1200 returns here and one at 1250 goes on.
    if (now - m_lastIndicatorCheck < 250) return;
    m_lastIndicatorCheck = now;
    const bool on[] = {false, wxGetKeyState(WXK_CAPITAL), wxGetKeyState(WXK_NUMLOCK), wxGetKeyState(WXK_SCROLL)};
    for (size_t i = 0; i < std::size(kIndicators); ++i) {
        const wxString text = on[i] ? U(kIndicators[i].text) : wxString();
        if (bar->GetStatusText(int(i) + 1) != text) bar->SetStatusText(text, int(i) + 1);
    }
}

void CMainFrame::RefreshRecentFiles()
{
    wxMenuBar* bar = GetMenuBar();
    wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr;
    if (!bar || !history) return;
    wxMenu* file = bar->GetMenu(0);
    if (wxMenuItem* placeholder = file->FindChildItem(ID_RECENT_PLACEHOLDER)) file->Destroy(placeholder);
    // Four matches the size OnCreateFileHistory gives the list; a longer list there would leave
    // old entries behind here.
    for (int i = 0; i < 4; ++i)
        if (wxMenuItem* item = file->FindChildItem(wxID_FILE1 + i)) file->Destroy(item);
    const size_t count = history->GetCount();
    if (count == 0) {
        file->Insert(korvanel::app::kRecentFilesMenuPos, ID_RECENT_PLACEHOLDER, wxString::FromUTF8("最新のファイル"));
        file->Enable(ID_RECENT_PLACEHOLDER, false);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        wxString path = history->GetHistoryFile(i);
        // A single & would mark a shortcut letter: "R&B.mid" becomes "R&&B.mid" and shows as
        // R&B.mid.
        path.Replace("&", "&&");
        // Position and id both follow the history index, because wx finds the file to open from
        // the id's distance to wxID_FILE1.
        file->Insert(korvanel::app::kRecentFilesMenuPos + i, wxID_FILE1 + int(i),
                     wxString::Format("&%d %s", int(i) + 1, path),
                     U(korvanel::app::CommandPrompt(wxID_FILE1 + int(i))));
    }
}

void CMainFrame::OnToggleToolBar(wxCommandEvent&)
{
    if (wxToolBar* bar = GetToolBar()) {
        bar->Show(!bar->IsShown());
        // Makes the frame lay itself out again, so that the view takes or gives up the bar's
        // space.
        SendSizeEvent();
    }
}

void CMainFrame::OnToggleStatusBar(wxCommandEvent&)
{
    if (wxStatusBar* bar = GetStatusBar()) {
        bar->Show(!bar->IsShown());
        SendSizeEvent();
    }
}
