// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document manager of the single-document window. Like the original framework's
// single-document template it keeps one document and one view for the whole run:
// File New and File Open refill that document instead of making a new one, so an open
// that fails leaves the window showing the previous song under its previous name.
#include <functional>

#include <wx/docview.h>

class CKorvanelDocManager : public wxDocManager {
public:
    CKorvanelDocManager();

    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    wxFileHistory* OnCreateFileHistory() override;
    wxString MakeNewDocumentName() override;
    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long flags,
                                      bool save = false) override;
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void OnMRUFileNotExist(unsigned n, const wxString& filename) override;

    // Called after the recent-file list changed (the frame rebuilds its menu entries).
    void SetHistoryChanged(std::function<void()> callback) { m_historyChanged = std::move(callback); }

    // The one document, or null before the first one is made.
    wxDocument* TheDocument() const;

private:
    wxDocument* OpenInto(wxDocument* doc, const wxString& path);
    void HistoryChanged();

    std::function<void()> m_historyChanged;
};

// The recent-file list's group in the profile.
constexpr const char* kRecentFilesGroup = "/Recent File List";
