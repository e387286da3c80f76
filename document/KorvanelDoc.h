// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's document: the song records plus the framework's part (path, title,
// modified flag). libsarbelin compiles against this header too and reads the song
// members and the path directly; it links none of this class's code.
#include <functional>
#include <memory>
#include <string>

#include <wx/wx.h>
#include <wx/docview.h>

#include "document/song.h"

class CKorvanelDoc : public wxDocument, public CSong {
    wxDECLARE_DYNAMIC_CLASS(CKorvanelDoc);

public:
    CKorvanelDoc();
    ~CKorvanelDoc() override;

    bool OnNewDocument() override;
    // Before a changed song is replaced or the program ends: "<name> への変更を保存しますか?"
    // with Yes, No and Cancel; true when it is safe to go on. A take being recorded is
    // asked about under the name it will get, and goes on untouched on Cancel; Yes
    // ends it (it becomes the song) and saves it, No ends and drops it.
    bool OnSaveModified() override;

    // A take being recorded: the change the song does not hold yet. The view that
    // records it tells the document how to see and end one (UI thread).
    struct TakeHooks {
        std::function<bool()> running;       // a take is under way
        std::function<void(bool keep)> end;  // ends it: kept as the song, or dropped
    };
    void SetTakeHooks(TakeHooks hooks) { m_take = std::move(hooks); }

    // A take's way into the song (document/doc_take.cpp), UI thread.
    // The record command's start: the song emptied as File New empties it, no path,
    // unchanged; its title stays that of the song shown before until the take ends.
    void BeginTake();
    // The finished take becomes the song's one track: the song is changed, and named
    // TakePath(), to which Save writes without a file dialog. The recent files list it
    // once it has been saved (doc_save.cpp): it is no file yet.
    void TakeRecording(std::unique_ptr<CMIDITrack> track);
    // A take that never recorded (no input device): the emptied song is an untitled one.
    void EndEmptyTake();
    // The full path a take is named after: recorded.mid in the current folder.
    static wxString TakePath();
    // Save and Save As (document/doc_save.cpp).
    bool Save() override;
    bool SaveAs() override;

    // Makes `song` (read from file elsewhere, away from the UI thread) the document's
    // song, as an open does: the file's name, unchanged, saved. The document's old
    // records go to `song` in exchange, to be dropped by the caller; the drawing
    // extent stays the document's.
    void AdoptOpenedSong(CSong& song, const wxString& file);

    // The document's full path name as UTF-8; empty for a new or recorded-but-unnamed song.
    std::string PathName() const { return GetFilename().utf8_string(); }

protected:
    // Loading: reads the whole file through the SMF reader and reports a structural
    // error with ShowError. Saving: writes atomically (temporary file, then rename).
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;

private:
    // The full path the song was last loaded from or written to; empty for a new song
    // or a recording. Save asks before replacing any other existing file.
    wxString m_confirmedPath;
    TakeHooks m_take;
};
