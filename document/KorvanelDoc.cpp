// SPDX-License-Identifier: GPL-3.0-or-later
// The program's document: the song records with the framework's path, title and
// modified flag. Errors a user must see go through ShowError; none is passed to the
// framework, which only learns whether an open or a save succeeded.
#include "document/KorvanelDoc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/filename.h>

#include "document/file_io.h"
#include "document/load_song_file.h"
#include "document/report.h"
#include "document/shown_name.h"
#include "document/smf.h"

wxIMPLEMENT_DYNAMIC_CLASS(CKorvanelDoc, wxDocument);

CKorvanelDoc::CKorvanelDoc() = default;
CKorvanelDoc::~CKorvanelDoc() = default;

bool CKorvanelDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument()) return false;
    // The framework names a new document after its title; the song has no path.
    SetFilename(wxString(), false);
    m_confirmedPath.clear();
    ResetSong();
    return true;
}

bool CKorvanelDoc::OnSaveModified()
{
    // The take is not ended before the answer: while the question is up it goes on
    // recording, and Cancel leaves it as it was.
    const bool take = m_take.running && m_take.running();
    if (!take && !IsModified()) return true;
    const wxString takeName = take ? wxFileName(TakePath()).GetFullName() : wxString();
    const std::string shown = take ? takeName.utf8_string() : GetUserReadableName().utf8_string();
    const wxString name = wxString::FromUTF8(korvanel::ShownName(shown));
    const wxString question = wxString::Format(wxString::FromUTF8("%s への変更を保存しますか?"), name);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    switch (wxMessageBox(question, "Korvanel", wxYES_NO | wxCANCEL | wxICON_EXCLAMATION, parent)) {
    case wxYES:
        if (take) m_take.end(true);
        return Save();
    case wxNO:
        if (take) m_take.end(false);
        Modify(false);
        return true;
    default: return false;
    }
}

// Only a regular file is opened (file_io.h): a folder, a device or a named pipe is
// refused with a message before anything reads it.
// A failure in the header fails the open: the song, its name and the recent-file list
// stay as they were. A failure inside the tracks keeps what was read, under the file's
// name, as a complete open does.
bool CKorvanelDoc::DoOpenDocument(const wxString& file)
{
    std::string error;
    const std::optional<korvanel::SongFileRead> read = korvanel::LoadSongFile(file.utf8_string(), *this, error);
    if (!read) {
        ShowError(error);
        return false;
    }
    // Exactly one message for a failed load, none for a whole one.
    if (read->outcome.code != korvanel::kLoadHeaderOk) ShowError(korvanel::LoadCodeMessage(read->outcome.code));
    if (!read->outcome.headerAccepted) return false;
    m_confirmedPath = file;
    return true;
}

void CKorvanelDoc::AdoptOpenedSong(CSong& song, const wxString& file)
{
    std::swap(m_wFormat, song.m_wFormat);
    std::swap(m_wTrackCount, song.m_wTrackCount);
    std::swap(m_wDivision, song.m_wDivision);
    std::swap(m_arrTracks, song.m_arrTracks);
    std::swap(m_lRemain, song.m_lRemain);
    m_confirmedPath = file;
    SetFilename(file, true);
    Modify(false);
    SetDocumentSaved(true);
}

// The bytes go to a temporary file that replaces the target only when complete, so a
// failed save leaves the previous file as it was.
bool CKorvanelDoc::DoSaveDocument(const wxString& file)
{
    const std::vector<uint8_t> bytes = korvanel::WriteSong(*this);
    std::string error;
    if (!korvanel::WriteFileAtomic(file.utf8_string(), bytes, error)) {
        ShowError(error);
        return false;
    }
    m_confirmedPath = file;
    return true;
}
