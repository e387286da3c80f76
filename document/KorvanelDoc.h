// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's document: the song records plus the framework's part (path, title,
// modified flag). libsarbelin compiles against this header too and reads the song
// members and the path directly; it links none of this class's code.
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
    // with Yes, No and Cancel; true when it is safe to go on.
    bool OnSaveModified() override;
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
};
