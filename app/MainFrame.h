// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main frame: menu 128 with its accelerators, the tool bar, the status bar with
// the message pane and four indicators, the recent-file entries, dropped files.
#include <wx/docview.h>

class CKorvanelDocManager;

class CMainFrame : public wxDocParentFrame {
    wxDECLARE_DYNAMIC_CLASS(CMainFrame);

public:
    CMainFrame() = default;
    ~CMainFrame() override;

    // Creates the window and its bars. On failure the reason goes to the log (the
    // user's message is the caller's) and false is returned; the window is destroyed.
    bool Create(CKorvanelDocManager* manager);

    // Rebuilds the recent-file entries of the file menu from the document manager.
    void RefreshRecentFiles();

    // For tests: make the next Create fail as if the tool bar could not be made.
    static void FailNextCreateForTest() { s_failNextCreate = true; }

private:
    bool OnCreateBars();
    bool CreateMainToolBar();
    bool CreateMainStatusBar();
    void UpdateIndicators();
    void OnToggleToolBar(wxCommandEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);

    CKorvanelDocManager* m_manager = nullptr;
    wxLongLong m_lastIndicatorCheck = 0;
    static bool s_failNextCreate;
};
