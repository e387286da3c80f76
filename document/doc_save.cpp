// SPDX-License-Identifier: GPL-3.0-or-later
// Save and Save As of the program's document, and what the file dialogs share.
//
// Save writes to the document's path without a dialog, as the framework does, also
// when the song is unchanged, and lists the file among the recent ones as Save As
// does. A path the song was never loaded from or written to (a recording's
// "recorded.mid") that names an existing file is not replaced without the overwrite
// question; No goes on to Save As. Save As adds ".mid" to a name without an
// extension and asks the same question for an existing file.
#include "document/doc_save.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "document/KorvanelDoc.h"
#include "document/shown_name.h"

namespace korvanel {

wxString MidiFileDialogFilter()
{
    return wxString::FromUTF8("MIDI Files (*.mid)|*.[mM][iI][dD]|すべてのファイル (*.*)|*");
}

bool AskOverwrite(wxWindow* parent, const wxString& path)
{
    const wxString question =
        wxString::Format(wxString::FromUTF8("%s は既に存在します。\n上書きしますか?"),
                         wxString::FromUTF8(ShownName(wxFileName(path).GetFullName().utf8_string())));
    return wxMessageBox(question, wxString::FromUTF8("名前を付けて保存"), wxYES_NO | wxICON_EXCLAMATION, parent) ==
           wxYES;
}

wxString WithMidiExtension(const wxString& path)
{
    const wxFileName name(path);
    if (name.GetFullName().empty() || name.HasExt()) return path;
    return path + ".mid";
}

}  // namespace korvanel

bool CKorvanelDoc::Save()
{
    const wxString path = GetFilename();
    if (path.empty() || !GetDocumentSaved()) return SaveAs();
    if (path != m_confirmedPath && wxFileExists(path) && !korvanel::AskOverwrite(GetDocumentWindow(), path))
        return SaveAs();
    if (!OnSaveDocument(path)) return false;
    // The views hear of the file written (its size), and the recent files list it: a
    // recording's file enters the list here, when it exists.
    SetFilename(path, true);
    if (wxDocManager* manager = GetDocumentManager()) manager->AddFileToHistory(path);
    return true;
}

bool CKorvanelDoc::SaveAs()
{
    wxWindow* parent = GetDocumentWindow();
    const wxFileName current(GetFilename());
    wxString dir = current.GetPath();
    if (dir.empty() && GetDocumentTemplate()) dir = GetDocumentTemplate()->GetDirectory();
    wxString path;
    for (;;) {
        wxFileDialog dialog(parent, wxString::FromUTF8("名前を付けて保存"), dir,
                            current.GetFullName().empty() ? GetUserReadableName() : current.GetFullName(),
                            korvanel::MidiFileDialogFilter(), wxFD_SAVE);
        if (dialog.ShowModal() != wxID_OK) return false;
        path = dialog.GetPath();
        // A path handed to the dialog without showing it (a test's answer) stays in
        // the base class only.
        if (path.empty()) path = dialog.wxFileDialogBase::GetPath();
        if (path.empty()) return false;
        path = korvanel::WithMidiExtension(path);
        dir = wxPathOnly(path);
        if (!wxFileExists(path) || korvanel::AskOverwrite(parent, path)) break;
    }
    if (!OnSaveDocument(path)) return false;
    SetTitle(wxFileNameFromPath(path));
    SetFilename(path, true);
    // The song is shown under its new name, whose length can change the picture's size.
    UpdateAllViews();
    if (wxDocTemplate* docTemplate = GetDocumentTemplate()) docTemplate->SetDirectory(wxPathOnly(path));
    if (wxDocManager* manager = GetDocumentManager()) manager->AddFileToHistory(path);
    return true;
}
