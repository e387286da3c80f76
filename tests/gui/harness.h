// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GUI test harness: runs the real Korvanel application (CKorvanelApp with its frame,
// document and view) inside a gtest binary under Xvfb (DISPLAY from ./run-tests).
//
// Link the target korvanel_gui_harness: it brings its own main(), which gives the
// process a private profile folder (XDG_CONFIG_HOME), sends wx's log and asserts to
// standard error / test failures, starts wx and runs the tests. Each test calls
// korvanel::test::StartApp() (usually from its fixture's SetUp); the application is
// started once per process and reset to an empty song for every further test.
//
// Modal dialogs and message boxes must be answered with wxTEST_DIALOG (wx/testing.h):
//   wxTEST_DIALOG(korvanel::test::SendCommand(wxID_OPEN),
//                 wxExpectModal<wxFileDialog>(path));
// A modal dialog that no expectation answers fails the test and is cancelled, so a
// test never hangs on one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/wx.h>

class CKorvanelApp;
class CMainFrame;
class CKorvanelDoc;
class CKorvanelView;

namespace korvanel::test {

// Starts the application with the given command-line tail (everything after the
// program's name, as one string; empty: an empty song). If it already runs in this
// process, the current song is dropped unsaved and the tail is opened as the
// command line would. Returns false when start-up failed.
bool StartApp(const std::string& commandTail = "");
// True once StartApp has succeeded in this process.
bool AppRunning();

CKorvanelApp& App();
CMainFrame* Frame();
CKorvanelDoc* Doc();
CKorvanelView* View();

// Posts wxEVT_MENU with id to the frame, as a menu click or an accelerator does, and
// processes events until the queue is empty.
void PostCommand(int id);
// Sends wxEVT_MENU with id to the frame and handles it before returning (use inside
// wxTEST_DIALOG, so that the dialog it opens is answered within the call).
void SendCommand(int id);
// Handles pending and idle events for at least minimum, then until nothing is pending
// (at most about 5 s more).
void ProcessEvents(std::chrono::milliseconds minimum = std::chrono::milliseconds(0));
// Handles events until done() holds (checked after each round), at most bound; returns
// done()'s last answer. For what the program or the X server must produce, in place of
// a fixed wait: a loaded machine may take far longer than usual, never forever.
bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10));
// Repaints the view's window now (a paint event through the real canvas).
void PaintNow();
// What the view's window shows now, read back from the screen (the canvas's client
// area), after handling what is pending.
wxImage CanvasPixels();
// The same for any window of the program (its client area).
wxImage WindowPixels(wxWindow* window);
// Opens path as File Open does, with no dialog. Returns whether the open succeeded.
// A message box it shows must be answered by the caller's wxTEST_DIALOG.
bool OpenFile(const std::string& path);

// Lets the next modal dialog that no wxTEST_DIALOG expectation answers really show,
// and runs body inside its modal loop (for tests that act while a dialog is open);
// body must end the dialog.
void ShowNextModalForReal(std::function<void(wxDialog*)> body);

// Ends a dialog shown for real (inside ShowNextModalForReal's body) with the answer id:
// GTK's own message boxes, which wx runs in a loop of GTK's, included.
void EndShownDialog(wxDialog* dialog, int id);

// A folder of this test process, removed at exit.
std::string TempDir();
// Writes bytes to TempDir()/name and returns the full path.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
// A small valid Standard MIDI File: format 1, the given division, one track per
// entry of notes (note numbers played one quarter note apart).
std::vector<uint8_t> MakeSong(uint16_t division, const std::vector<std::vector<int>>& tracks);

// The corpus of real files (empty when absent: skip the test then).
std::string CorpusDir();

// Text and state of a menu item by command id, on the bar or in a popup.
wxString MenuText(int id);
bool MenuEnabled(int id);
bool MenuChecked(int id);

// The first top-level window of class T other than the main frame, or null.
template <class T>
T* FindTopLevel()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<T*>(w); t && !t->IsBeingDeleted()) return t;
    return nullptr;
}

}  // namespace korvanel::test

#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace korvanel::test {

// Expects the error box of ShowError: the text, the caption "Korvanel", the error
// icon and one OK button; answers OK.
class ExpectErrorBox : public wxExpectModalBase<wxMessageDialog, ExpectErrorBox> {
public:
    explicit ExpectErrorBox(const std::string& text) : m_text(wxString::FromUTF8(text)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;
    wxString GetDefaultDescription() const override { return "error box \"" + m_text + "\""; }

private:
    wxString m_text;
};

}  // namespace korvanel::test
