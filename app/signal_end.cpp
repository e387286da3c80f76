// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program on a signal (app/signal_watch.h), on the UI thread: a take
// under way is stopped as 録音停止 stops it and saved, without a question, to a new
// file beside recorded.mid (else in the data folder, save_elsewhere.h); a note tells
// the next start where it went. Then the program ends as a close does, without the
// question about a changed song (nobody is there to answer it).
//
// Errors: no box can be answered now, so every failure goes to standard error; a take
// that cannot be saved anywhere is noted as lost, with the reason.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "app/signal_watch.h"
#include "app/single_instance.h"
#include "app/strings.h"
#include "app/take_note.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "document/save_elsewhere.h"
#include "document/shown_name.h"
#include "document/smf.h"
#include "platform/profile.h"
#include "view/KorvanelView.h"
#include "record/recorder.h"
#include "view/record_session.h"

int CKorvanelApp::s_endingSignal = 0;

namespace {

// The longest the end may take once the take is safe: a close that hangs (a device
// that does not let go, say) must not keep a shutdown waiting.
constexpr std::chrono::seconds kEndWithin{5};

// A thread of its own ends the process if the UI thread has not by then.
void EndWithin(std::chrono::seconds limit, int status)
{
    try {
        std::thread([limit, status] {
            std::this_thread::sleep_for(limit);
            static const char text[] = "korvanel: the program did not end in time after the signal; it ends now.\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
            ::_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        ::alarm(unsigned(limit.count()));  // no thread to be had: the alarm's default end
    }
}

}  // namespace

void CKorvanelApp::WatchSignals()
{
    m_signalWatch = std::make_unique<korvanel::app::SignalWatch>([this](int signal) { EndOnSignal(signal); });
}

void CKorvanelApp::EndOnSignal(int signal)
{
    if (s_endingSignal != 0) return;  // the first one's end goes on; a second changes nothing
    s_endingSignal = signal;
    // Standard error may be a pipe whose reader has gone with the terminal.
    std::signal(SIGPIPE, SIG_IGN);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    korvanel::SetErrorReporter(nullptr);  // standard error
    const char* name = korvanel::app::SignalName(signal);

    SaveTakeOnSignal(name);
    if (CKorvanelDoc* doc = Document(); doc && doc->IsModified()) {
        std::fprintf(stderr, "korvanel: %s: the changes to \"%s\" are not saved.\n", name,
                     korvanel::ShownName(doc->GetUserReadableName().utf8_string()).c_str());
        doc->Modify(false);
    }
    EndWithin(kEndWithin, 128 + signal);

    CMainFrame* frame = MainFrame();
    if (frame && OpenModalDialogs() == 0) {
        frame->Close(true);  // as a close does; OnExit follows when the window has gone
        return;
    }
    if (!frame) {
        ExitMainLoop();
        return;
    }
    // A modal dialog's own loop is running this call, and whatever opened the dialog
    // would carry on once it closed: the program ends here. The recent files and the
    // settings were stored when they changed; the profile is written out now.
    korvanel::CloseProfile();
    m_instance.reset();  // its lock and socket: the next start finds no window to wait for
    std::fflush(stderr);
    ::_exit(128 + signal);
}

void CKorvanelApp::SaveTakeOnSignal(const char* name)
{
    CKorvanelView* view = View();
    CKorvanelDoc* doc = Document();
    if (!view || !doc || view->m_nRecState != CKorvanelView::kRecRecording) return;
    if (!view->Recording().HasTake()) {  // a start that found no input device: nothing was recorded
        view->OnRecord();
        return;
    }
    // The take as its stop will make it (its header too: a take to the click is in
    // bars), written before anything is asked of the display, which may be going away
    // with the session.
    const std::vector<uint8_t> bytes = korvanel::WriteSong(view->Recording().Take().FinishedCopy());
    std::string where;
    std::string error;
    korvanel::app::TakeNote note{name, false, {}};
    if (korvanel::SaveElsewhere(view->TakePath(), bytes, where, error)) {
        note.saved = true;
        note.detail = korvanel::ShownName(where);
        std::fprintf(stderr, "korvanel: %s: the take being recorded is saved as \"%s\".\n", name, note.detail.c_str());
    } else {
        note.detail = error;
        std::fprintf(stderr, "korvanel: %s: the take being recorded could not be saved: %s\n", name, error.c_str());
    }
    std::string noteError;
    if (!korvanel::app::AddTakeNote(note, noteError))
        std::fprintf(stderr, "korvanel: the next start cannot say where the take went: %s\n", noteError.c_str());

    view->OnRecord();  // the stop of 録音停止: the input device closed, the take the song
    if (!note.saved) return;
    doc->Modify(false);
    if (m_docManager) m_docManager->AddFileToHistory(wxString::FromUTF8(where));
}

void CKorvanelApp::ShowTakeNotes()
{
    const std::vector<korvanel::app::TakeNote> notes = korvanel::app::ReadTakeNotes();
    if (notes.empty()) return;
    std::string text;
    for (const auto& note : notes) {
        std::fprintf(stderr, "korvanel: %s\n", korvanel::app::TakeNoteText(note).c_str());
        if (!text.empty()) text += "\n";
        text += korvanel::app::TakeNoteTextJa(note);
    }
    const bool saved = notes.back().saved;
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(korvanel::app::kAppName),
                 wxOK | (saved ? wxICON_INFORMATION : wxICON_ERROR), MainFrame());
    korvanel::app::ClearTakeNotes();
}
