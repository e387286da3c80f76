// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DocManager.h"

#include <system_error>

#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "app/background_open.h"
#include "app/close_request.h"
#include "app/strings.h"
#include "document/KorvanelDoc.h"
#include "document/doc_save.h"
#include "document/file_io.h"
#include "document/report.h"
#include "document/smf.h"
#include "view/KorvanelView.h"

CKorvanelDocManager::CKorvanelDocManager() : wxDocManager(0, false)
{
    // The base constructor would make the file history before this class exists, with
    // the default nine entries; here OnCreateFileHistory is ours.
    Initialize();
    // Save is always available, as in the framework the program follows (wx greys it
    // for an unchanged saved song); dynamic handlers run before wx's own table.
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(TheDocument() != nullptr); }, wxID_SAVE);
}

// An open under way is waited for: its thread ends before this object does, so the
// event it posts at its end is dropped with the object's pending events.
CKorvanelDocManager::~CKorvanelDocManager()
{
    m_opening.reset();
    if (m_dropping.joinable()) m_dropping.join();
    EndBusy();
}

wxFileHistory* CKorvanelDocManager::OnCreateFileHistory()
{
    return new wxFileHistory(4, wxID_FILE1);
}

wxString CKorvanelDocManager::MakeNewDocumentName()
{
    return wxString::FromUTF8(korvanel::app::kUntitledName);
}

wxDocument* CKorvanelDocManager::TheDocument() const
{
    const wxList& docs = const_cast<CKorvanelDocManager*>(this)->GetDocuments();
    return docs.empty() ? nullptr : static_cast<wxDocument*>(docs.GetFirst()->GetData());
}

wxDocument* CKorvanelDocManager::CreateDocument(const wxString& path, long flags)
{
    FinishOpening();
    wxDocument* doc = TheDocument();
    if (!doc) {
        // The first document brings the one view.
        doc = wxDocManager::CreateDocument(path, flags);
        if (doc) ShowSong(doc);
        return doc;
    }
    if (flags & wxDOC_NEW) {
        // A take or a song playing ends only once the question lets New go ahead.
        if (!doc->OnSaveModified()) return nullptr;
        FinishBeforeSongReplaced(doc);
        if (!doc->OnNewDocument()) return nullptr;
        doc->Modify(false);
        ShowSong(doc);
        return doc;
    }
    wxString chosen = path;
    if (chosen.empty()) {
        wxDocTemplate* templates[] = {doc->GetDocumentTemplate()};
        if (!SelectDocumentPath(templates, 1, chosen, flags) || chosen.empty()) return nullptr;
    }
    return OpenInto(doc, chosen);
}

wxDocument* CKorvanelDocManager::OpenInto(wxDocument* doc, const wxString& path)
{
    // A changed song or a take is offered for saving before it is replaced; a take or
    // a song playing ends only once a file has been chosen and the question answered.
    if (!doc->OnSaveModified()) return nullptr;
    FinishBeforeSongReplaced(doc);
    const wxString full = wxFileName(path).GetAbsolutePath();
    if (korvanel::RegularFileSize(full.utf8_string()) >= m_backgroundBytes) return OpenInBackground(doc, full);
    const wxString oldTitle = doc->GetTitle();
    // The title follows the file's name once it has opened.
    doc->SetTitle(wxString());
    if (!doc->OnOpenDocument(full)) {
        doc->SetTitle(oldTitle);
        return nullptr;
    }
    AddFileToHistory(full);
    ShowSong(doc);
    return doc;
}

// The song shown stays until the new one is read: a file that cannot be read, or whose
// header is refused, leaves it and its name as they were.
wxDocument* CKorvanelDocManager::OpenInBackground(wxDocument* doc, const wxString& path)
{
    m_opening =
        std::make_unique<BackgroundOpen>(path.utf8_string(), [this] { CallAfter([this] { FinishOpening(); }); });
    if (m_opening->ReadInPlace()) {
        FinishOpening();
        return doc;
    }
    wxBeginBusyCursor();
    m_busyCursor = true;
    if (wxWindow* frame = wxTheApp->GetTopWindow(); frame && frame->IsEnabled()) {
        frame->Enable(false);
        m_closedToInput = frame;
        m_closeWatch = std::make_unique<CloseRequestWatch>(frame, [this] { m_closeAsked = true; });
    }
    return doc;
}

void CKorvanelDocManager::FinishBeforeSongReplaced(wxDocument* doc)
{
    if (auto* view = wxDynamicCast(doc->GetFirstView(), CKorvanelView)) view->FinishBeforeSongReplaced();
}

void CKorvanelDocManager::ShowSong(wxDocument* doc)
{
    if (auto* view = wxDynamicCast(doc->GetFirstView(), CKorvanelView)) view->ShowSong();
}

void CKorvanelDocManager::EndBusy()
{
    m_closeWatch.reset();
    if (m_closedToInput) m_closedToInput->Enable(true);
    m_closedToInput = nullptr;
    if (m_busyCursor) wxEndBusyCursor();
    m_busyCursor = false;
}

void CKorvanelDocManager::FinishOpening()
{
    if (!m_opening) return;
    ShowOpened();
    if (!m_closeAsked) return;
    // After the song (or its error box), as if the close had come then. Not from here:
    // a request that waited for the open (File Open, say) is still under way.
    m_closeAsked = false;
    CallAfter([] {
        if (wxWindow* frame = wxTheApp->GetTopWindow()) frame->Close();
    });
}

void CKorvanelDocManager::ShowOpened()
{
    const std::unique_ptr<BackgroundOpen> job = std::move(m_opening);
    korvanel::PreparedSong prepared = job->Take();
    EndBusy();
    auto* doc = wxDynamicCast(TheDocument(), CKorvanelDoc);
    if (!doc) return;
    if (!prepared.failure.empty()) {
        ShowError(prepared.failure);
        return;
    }
    if (!prepared.outcome.headerAccepted) {
        ShowError(korvanel::LoadCodeMessage(prepared.outcome.code));
        return;
    }
    const wxString full = wxString::FromUTF8(job->Path());
    doc->SetTitle(wxString());  // the title follows the file's name
    doc->AdoptOpenedSong(prepared.song, full);
    AddFileToHistory(full);
    if (auto* view = wxDynamicCast(doc->GetFirstView(), CKorvanelView))
        view->ShowSong(std::move(prepared.time), std::move(prepared.index));
    DropLater(std::move(prepared.song.m_arrTracks));
    // A failure inside the tracks keeps what was read, under the file's name. Its box
    // comes once the song, its clock and its index are all in place: whatever runs
    // while the box is up finds them agreeing.
    if (prepared.outcome.code != korvanel::kLoadHeaderOk) ShowError(korvanel::LoadCodeMessage(prepared.outcome.code));
}

void CKorvanelDocManager::DropLater(std::vector<std::unique_ptr<CMIDITrack>> tracks)
{
    if (tracks.empty()) return;
    if (m_dropping.joinable()) m_dropping.join();
    try {
        m_dropping = std::thread([old = std::move(tracks)]() mutable { old.clear(); });
    } catch (const std::system_error&) {
        // No thread: the tracks go here, with the lambda that holds them.
    }
}

// The open dialog: "MIDI Files (*.mid)" (matching .mid in any case), then every file.
wxDocTemplate* CKorvanelDocManager::SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long, bool)
{
    path.clear();
    if (count < 1) return nullptr;
    wxFileDialog dialog(wxTheApp->GetTopWindow(), wxString::FromUTF8("開く"), GetLastDirectory(), wxString(),
                        korvanel::MidiFileDialogFilter(), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return nullptr;
    path = dialog.GetPath();
    // A path handed to the dialog without showing it (a test's answer) stays in the
    // base class only.
    if (path.empty()) path = dialog.wxFileDialogBase::GetPath();
    if (path.empty()) return nullptr;
    SetLastDirectory(wxPathOnly(path));
    return templates[0];
}

void CKorvanelDocManager::AddFileToHistory(const wxString& file)
{
    wxDocManager::AddFileToHistory(file);
    HistoryChanged();
}

void CKorvanelDocManager::RemoveFileFromHistory(size_t i)
{
    wxDocManager::RemoveFileFromHistory(i);
    HistoryChanged();
}

// As wx does it, with the program's words and its error box.
void CKorvanelDocManager::OnMRUFileNotExist(unsigned n, const wxString& filename)
{
    RemoveFileFromHistory(n);
    ShowError(korvanel::app::MissingRecentFileText(filename.utf8_string()));
}

void CKorvanelDocManager::HistoryChanged()
{
    // Kept in the profile at once, so that nothing is lost if the program ends badly.
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        const wxString oldPath = config->GetPath();
        config->SetPath(kRecentFilesGroup);
        FileHistorySave(*config);
        config->SetPath(oldPath);
        config->Flush();
    }
    if (m_historyChanged) m_historyChanged();
}
