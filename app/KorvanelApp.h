// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: start-up (the profile, the document manager with its one
// single-document template, the main frame, the command line, dropped files), the
// about command and the end. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "platform/chosen_devices.h"

namespace korvanel::app {
class SignalWatch;
class SingleInstance;
}  // namespace korvanel::app

class CKorvanelDocManager;
class CMainFrame;
class CKorvanelDoc;
class CKorvanelView;

// The application holds the device choice (platform/chosen_devices.h): loaded at
// start-up, handed to quilmo for every output, asked by the view for the input.
class CKorvanelApp : public wxApp, public korvanel::ChosenDevicesHolder {
public:
    CKorvanelApp();
    ~CKorvanelApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Start-up with the command line's tail: everything after the program's name,
    // unparsed, is one path. False (after telling the user why) when no main frame
    // could be made.
    bool StartUp(const std::string& commandTail);
    // Opens the tail as a file, or makes an empty song when it is empty.
    void OpenCommandLine(const std::string& commandTail);
    // Opens a file as File Open does (the command line, dropped files). False when the
    // open failed at once; a large file is read in the background (DocManager.h), and
    // true then says only that its open began.
    bool OpenFile(const std::string& path);
    // A dropped or shell-opened file: opened at once, or, while a modal dialog is
    // open, once the last one has closed (the latest such file only).
    void OpenWhenNoDialog(const std::string& path);
    // A later start of the program handed over path (empty: none): the window comes
    // to the front and opens it as a dropped file.
    void OpenFromShell(const std::string& path);
    // Modal dialogs open now (seen by a hook from start-up on).
    int OpenModalDialogs() const;

    // True when this start handed its file to the program already running.
    static bool HandedOver() { return s_handedOver; }
    // The signal that ended the program (TERM, INT, HUP or QUIT); 0 when none did.
    static int EndingSignal() { return s_endingSignal; }

    // The end on a signal (app/signal_end.cpp): a take under way saved without a
    // question, a note for the next start, then the end of a close.
    void EndOnSignal(int signal);
    // Where an earlier run's take went, if a signal ended it: told once, in a box.
    void ShowTakeNotes();

    void OnAppAbout();

    CKorvanelDocManager* DocManager() const { return m_docManager.get(); }
    // The MIDI input and output chosen in the MIDI settings.
    korvanel::ChosenDevices& Devices() override { return m_devices; }
    // The main frame; null before start-up and once it has been destroyed.
    CMainFrame* MainFrame() const;
    CKorvanelDoc* Document() const;
    CKorvanelView* View() const;

    // The command line's tail: the arguments after the program's name joined by one
    // space, so that an unquoted path with spaces is one path again.
    static std::string CommandTail(int argc, const char* const* argv);

private:
    class ModalCounter;
    void ModalClosed();
    void WatchSignals();
    void SaveTakeOnSignal(const char* name);

    korvanel::ChosenDevices m_devices;
    std::unique_ptr<CKorvanelDocManager> m_docManager;
    std::unique_ptr<korvanel::app::SingleInstance> m_instance;
    std::unique_ptr<ModalCounter> m_modalCounter;
    std::unique_ptr<korvanel::app::SignalWatch> m_signalWatch;
    std::string m_waitingPath;
    bool m_pathWaiting = false;
    static bool s_handedOver;
    static int s_endingSignal;
};

wxDECLARE_APP(CKorvanelApp);
