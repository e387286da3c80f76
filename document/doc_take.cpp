// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded take's way into the program's document: the song emptied at the record
// command's start, the finished take made the song and named, and the untitled song of
// a take that never recorded. UI thread; nothing here fails.
#include <utility>

#include <wx/filename.h>

#include "document/KorvanelDoc.h"

void CKorvanelDoc::BeginTake()
{
    const wxString shownBefore = GetUserReadableName();
    OnNewDocument();
    Modify(false);
    SetTitle(shownBefore);  // the song shown before keeps its name until the stop
}

void CKorvanelDoc::TakeRecording(std::unique_ptr<CMIDITrack> track)
{
    m_arrTracks.push_back(std::move(track));
    Modify(true);
    const wxFileName path(TakePath());
    SetTitle(path.GetFullName());
    SetFilename(path.GetFullPath(), true);
    SetDocumentSaved(true);  // Save writes to that path, no file dialog
}

void CKorvanelDoc::EndEmptyTake()
{
    if (wxDocManager* manager = GetDocumentManager()) SetTitle(manager->MakeNewDocumentName());
}

wxString CKorvanelDoc::TakePath()
{
    wxFileName path("recorded.mid");
    path.MakeAbsolute();
    return path.GetFullPath();
}
