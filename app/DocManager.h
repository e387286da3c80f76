// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document manager of the single-document window. Like the original framework's
// single-document template it keeps one document and one view for the whole run:
// File New and File Open refill that document instead of making a new one, so an open
// that fails leaves the window showing the previous song under its previous name.
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/docview.h>
#include <wx/weakref.h>

class BackgroundOpen;
class CloseRequestWatch;
class CMIDITrack;

class CKorvanelDocManager : public wxDocManager {
public:
    CKorvanelDocManager();
    ~CKorvanelDocManager() override;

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

    // A large file is read on a thread of its own while the window stays as it was,
    // painted but closed to input, under the busy cursor; the song is shown once it is
    // read. True while such an open is under way.
    bool IsOpening() const { return m_opening != nullptr; }
    // Ends an open under way now: waits for its file, then shows the song (or the
    // error) as when it ends by itself. Every new, open and close goes through this
    // first, so requests keep their order. A close the window manager asked for
    // meanwhile (the frame's close button) closes the frame then.
    void FinishOpening();
    // Files of at least this many bytes open in the background (tests set it).
    void SetBackgroundOpenBytes(long long bytes) { m_backgroundBytes = bytes; }

private:
    wxDocument* OpenInto(wxDocument* doc, const wxString& path);
    wxDocument* OpenInBackground(wxDocument* doc, const wxString& path);
    // Playback and a recording stop before the song is replaced (the view's part).
    static void FinishBeforeSongReplaced(wxDocument* doc);
    // The view shows the song the document holds now, working out its clock and index.
    static void ShowSong(wxDocument* doc);
    void EndBusy();
    void ShowOpened();
    // Frees a replaced song's tracks on a thread of their own (27 M events take about
    // 90 ms to free).
    void DropLater(std::vector<std::unique_ptr<CMIDITrack>> tracks);
    void HistoryChanged();

    std::function<void()> m_historyChanged;
    std::unique_ptr<BackgroundOpen> m_opening;
    wxWeakRef<wxWindow> m_closedToInput;              // the frame, while an open is under way
    std::unique_ptr<CloseRequestWatch> m_closeWatch;  // meanwhile
    bool m_closeAsked = false;
    bool m_busyCursor = false;
    std::thread m_dropping;
    // From here a file takes tens of milliseconds to read: up to 4 MiB it opens at once.
    long long m_backgroundBytes = 4LL << 20;
};

// The recent-file list's group in the profile.
constexpr const char* kRecentFilesGroup = "/Recent File List";
