// SPDX-License-Identifier: GPL-3.0-or-later
// The window program exactly as korvanel's main() runs it (wxEntry, through to wx's own
// end after the application object is gone), with a script for the settings tests:
//  - every modal dialog is answered (a message box with OK) and printed to standard
//    error as "driver: box: TEXT", so the test sees each one;
//  - once started (with the command line's file open), it opens a second file, changes
//    and stores a setting, prints what it then holds, and closes the main window as a
//    user does; the program then ends by itself.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"
#include "platform/profile.h"

namespace {

class AnswerAndPrint : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            std::fprintf(stderr, "driver: box: %s\n", box->GetMessage().utf8_string().c_str());
            return wxID_OK;
        }
        std::fprintf(stderr, "driver: dialog: %s\n", dialog->GetTitle().utf8_string().c_str());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class CScriptedApp : public CKorvanelApp {
public:
    bool OnInit() override
    {
        m_hook.Register();
        if (!CKorvanelApp::OnInit()) return false;
        CallAfter([this] { Script(); });
        return true;
    }
    int OnExit() override
    {
        const int status = CKorvanelApp::OnExit();
        m_hook.Unregister();
        return status;
    }

private:
    void Script()
    {
        const char* second = std::getenv("KORVANEL_DRIVER_SECOND_FILE");
        if (second && *second) OpenFile(second);
        CKorvanelDoc* doc = Document();
        std::fprintf(stderr, "driver: tracks=%zu\n", doc ? doc->m_arrTracks.size() : size_t(0));
        const size_t recent = DocManager()->GetFileHistory()->GetCount();
        std::fprintf(stderr, "driver: recent=%zu\n", recent);
        korvanel::ProfileWriteString("Korvanel", "nTempo", "99");
        const bool stored = korvanel::ProfileFlush();
        std::fprintf(stderr, "driver: stored=%d nTempo=%s\n", stored ? 1 : 0,
                     korvanel::ProfileReadString("Korvanel", "nTempo", "").c_str());
        if (CMainFrame* frame = MainFrame()) frame->Close();
    }

    AnswerAndPrint m_hook;
};

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CScriptedApp);
    const int status = wxEntry(argc, argv);
    std::fprintf(stderr, "driver: wx ended with %d\n", status);
    return status == 0 ? 0 : 1;
}
