// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvanelApp.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "app/AboutDlg.h"
#include "app/DocManager.h"
#include "app/MainFrame.h"
#include "app/app_icon.h"
#include "app/font_smoothing.h"
#include "resource/ids.h"
#include "app/message_box_icons.h"
#include "app/message_box_labels.h"
#include "app/signal_watch.h"
#include "app/single_instance.h"
#include "app/startup_env.h"
#include "app/strings.h"
#include "app/wx_language.h"
#include "document/KorvanelDoc.h"
#include "document/messages_ja.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "platform/midi.h"
#include "platform/soundfont_choice.h"
#include "platform/profile.h"
#include "platform/wx_checks.h"
#include "view/KorvanelView.h"

wxIMPLEMENT_APP_NO_MAIN(CKorvanelApp);

namespace {

// Files dropped on the frame open as with File Open; of several, the first.
class CFileDropTarget : public wxFileDropTarget {
public:
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty()) return false;
        wxGetApp().CallAfter([path = files[0].utf8_string()] { wxGetApp().OpenWhenNoDialog(path); });
        return true;
    }
};

// ShowError in the program: a message box with the error icon, one OK button and the
// application's name as caption; the lower layers' English worded in Japanese.
void ShowErrorBox(const std::string& text)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageBox(wxString::FromUTF8(korvanel::JapaneseMessage(text)), wxString::FromUTF8(korvanel::app::kAppName),
                 wxOK | wxICON_ERROR, parent);
}

}  // namespace

bool CKorvanelApp::s_handedOver = false;

// Keeps the modal dialogs that are open, whoever shows them: each from its Enter to its
// Exit. GTK's own message boxes count too, though they never say IsModal() (wx runs them
// in a loop of GTK's). A dialog that a hook answers without showing it (as tests do)
// gets no Exit: it counts only until it is destroyed, which comes right after.
class CKorvanelApp::ModalCounter : public wxModalDialogHook {
public:
    explicit ModalCounter(CKorvanelApp& app) : m_app(app) { Register(); }
    ~ModalCounter() override { Unregister(); }

    int Open() const
    {
        int open = 0;
        for (const auto& dialog : m_dialogs)
            if (dialog) ++open;
        return open;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) korvanel::app::LabelMessageBoxButtons(*box);
        Prune(nullptr);
        m_dialogs.emplace_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        Prune(dialog);
        if (Open() == 0) m_app.ModalClosed();
    }

private:
    void Prune(wxDialog* closed)
    {
        std::erase_if(m_dialogs, [closed](const wxWeakRef<wxDialog>& d) { return !d || d.get() == closed; });
    }

    CKorvanelApp& m_app;
    std::vector<wxWeakRef<wxDialog>> m_dialogs;
};

namespace {

// wx's log goes to standard error until the window is up (a start that fails before,
// say because GTK cannot open the display, or that hands its file to the running
// window, must leave nothing that wx would show in a box after the application object
// is gone), and again from the end on (OnExit).
wxLog* g_startLog = nullptr;

void LogToStandardError()
{
    g_startLog = new wxLogStderr;
    delete wxLog::SetActiveTarget(g_startLog);
}

}  // namespace

CKorvanelApp::CKorvanelApp()
{
    SetAppName("korvanel");
    SetAppDisplayName(wxString::FromUTF8(korvanel::app::kAppName));
    LogToStandardError();
}

CKorvanelApp::~CKorvanelApp() = default;

std::string CKorvanelApp::CommandTail(int argc, const char* const* argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

bool CKorvanelApp::OnInit()
{
    korvanel::app::ReleaseDisplayProbe();  // GTK has its own connection by now
    // wx's log stays on standard error (see LogToStandardError) until StartUp: a start
    // that hands its file over or fails leaves nothing for a box.
    // No option parsing: the whole tail is a path, as the original reads it.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
    std::vector<const char*> raw;
    for (const auto& arg : args) raw.push_back(arg.c_str());
    const std::string tail = CommandTail(int(raw.size()), raw.data());
    // A file manager starts the program once per file: the window already running
    // takes it. The path goes over as a full one, as the running program's folder
    // may be another.
    m_instance = std::make_unique<korvanel::app::SingleInstance>(
        [](const std::string& path) { wxGetApp().OpenFromShell(path); });
    wxFileName full(wxString::FromUTF8(tail));
    if (!tail.empty()) full.MakeAbsolute();
    const auto start = m_instance->HandOver(tail.empty() ? std::string() : full.GetFullPath().utf8_string());
    if (start == korvanel::app::SingleInstance::Start::HandedOver) {
        s_handedOver = true;
        m_instance.reset();
        return false;
    }
    const std::string notice = m_instance->Notice();
    if (!notice.empty()) std::fprintf(stderr, "korvanel: %s\n", notice.c_str());
    if (!StartUp(tail)) {
        m_instance.reset();  // no OnExit follows: later starts must not wait on this one
        return false;
    }
    // From now on TERM, INT, HUP and QUIT save a take under way before the end.
    WatchSignals();
    // A take that a signal ended last time: where it went, once the window shows.
    CallAfter([this] { ShowTakeNotes(); });
    // Started from the desktop, nobody reads standard error: the window says it too,
    // once it shows.
    if (!notice.empty() && !isatty(STDERR_FILENO)) {
        CallAfter([this, notice] {
            wxMessageBox(wxString::FromUTF8(korvanel::JapaneseMessage(notice)),
                         wxString::FromUTF8(korvanel::app::kAppName), wxOK | wxICON_WARNING, MainFrame());
        });
    }
    return true;
}

bool CKorvanelApp::StartUp(const std::string& commandTail)
{
    korvanel::RouteWxChecksToLog("korvanel", false);
    korvanel::app::UseJapaneseWxTexts();
    korvanel::app::ShowIconsInMessageBoxes();
    korvanel::app::DrawIpaFontsSmoothed();
    wxInitAllImageHandlers();
    korvanel::SetErrorReporter(ShowErrorBox);
    // The window is the one of this start: wx's own messages show in its boxes (unless
    // a test has sent them elsewhere).
    if (wxLog::GetActiveTarget() == g_startLog) delete wxLog::SetActiveTarget(new wxLogGui);
    korvanel::Profile();  // the one profile of the process, recent files included
    // The devices chosen, before the first document: quilmo plays on the output chosen
    // from now on, and hears of every new choice.
    m_devices.SetOutputListener(
        [](const korvanel::ChosenDevice& output) { QuilmoSetOutputChoice(output.number, output.name.c_str()); });
    m_devices.Load();
    m_modalCounter = std::make_unique<ModalCounter>(*this);
    midiSetSoundFont(korvanel::ChooseSoundFont("").path);  // KORVANEL_SOUNDFONT, the setting or TimGM6mb

    m_docManager = std::make_unique<CKorvanelDocManager>();
    new wxDocTemplate(m_docManager.get(), "MIDI Files", "*.mid", wxString(), "mid", "Korvanel.Document",
                      "MIDI Document", CLASSINFO(CKorvanelDoc), CLASSINFO(CKorvanelView));
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->SetPath(kRecentFilesGroup);
        m_docManager->FileHistoryLoad(*config);
        config->SetPath("/");
    }

    auto* frame = new CMainFrame;
    if (!frame->Create(m_docManager.get())) {
        const char* reason = "メインウィンドウを作成できませんでした. Korvanel を終了します.";
        std::fprintf(stderr, "korvanel: %s\n", reason);
        ShowError(reason);
        m_docManager.reset();
        // No OnExit follows a failed start: the profile and wx's log end here.
        korvanel::CloseProfile();
        wxLog::FlushActive();
        LogToStandardError();
        return false;
    }
    SetTopWindow(frame);
    frame->SetIcons(korvanel::app::AppIcons());
    frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAppAbout(); }, wxID_ABOUT);
    frame->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (CKorvanelView* view = View()) view->Activate(event.GetActive());
        event.Skip();
    });

    // An empty song first: the document, the view and its window always exist.
    m_docManager->CreateDocument(wxString(), wxDOC_NEW);
    if (!commandTail.empty()) OpenFile(commandTail);

    frame->SetDropTarget(new CFileDropTarget);
    if (CKorvanelView* view = View(); view && view->Canvas()) view->Canvas()->SetDropTarget(new CFileDropTarget);
    frame->Show(true);
    return true;
}

void CKorvanelApp::OpenCommandLine(const std::string& commandTail)
{
    if (commandTail.empty()) {
        m_docManager->CreateDocument(wxString(), wxDOC_NEW);
    } else {
        OpenFile(commandTail);
    }
}

bool CKorvanelApp::OpenFile(const std::string& path)
{
    return m_docManager && m_docManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT) != nullptr;
}

void CKorvanelApp::OpenWhenNoDialog(const std::string& path)
{
    if (OpenModalDialogs() > 0) {
        m_waitingPath = path;
        m_pathWaiting = true;
        return;
    }
    OpenFile(path);
}

void CKorvanelApp::ModalClosed()
{
    if (!m_pathWaiting) return;
    // After the dialog's own command has finished; another dialog opened meanwhile
    // makes it wait again.
    CallAfter([this] {
        if (!m_pathWaiting || OpenModalDialogs() > 0) return;
        m_pathWaiting = false;
        OpenFile(m_waitingPath);
    });
}

int CKorvanelApp::OpenModalDialogs() const
{
    return m_modalCounter ? m_modalCounter->Open() : 0;
}

void CKorvanelApp::OpenFromShell(const std::string& path)
{
    if (CMainFrame* frame = MainFrame()) {
        if (frame->IsIconized()) frame->Iconize(false);
        frame->Show(true);
        frame->Raise();
    }
    if (!path.empty()) OpenWhenNoDialog(path);
}

void CKorvanelApp::OnAppAbout()
{
    CAboutDlg about(MainFrame());
    about.ShowModal();
}

CMainFrame* CKorvanelApp::MainFrame() const
{
    // wx forgets the top window when it is destroyed.
    return wxDynamicCast(GetTopWindow(), CMainFrame);
}

CKorvanelDoc* CKorvanelApp::Document() const
{
    return m_docManager ? wxDynamicCast(m_docManager->TheDocument(), CKorvanelDoc) : nullptr;
}

CKorvanelView* CKorvanelApp::View() const
{
    CKorvanelDoc* doc = Document();
    return doc ? wxDynamicCast(doc->GetFirstView(), CKorvanelView) : nullptr;
}

int CKorvanelApp::OnExit()
{
    // The window has gone, and no take with it: a signal ends the rest as it used to.
    m_signalWatch.reset();
    if (m_docManager) {
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            config->SetPath(kRecentFilesGroup);
            m_docManager->FileHistorySave(*config);
            config->SetPath("/");
            config->Flush();
        }
    }
    // Stored now, while a failure can still be shown: after this function wx deletes
    // the application object, and nothing of the profile may be left for its end.
    korvanel::CloseProfile();
    // The same for wx's own log: what it still holds is shown now, and anything logged
    // later goes to standard error instead of a window that can no longer exist.
    wxLog::FlushActive();
    LogToStandardError();
    korvanel::SetErrorReporter(nullptr);
    m_docManager.reset();
    m_modalCounter.reset();
    m_instance.reset();
    return wxApp::OnExit();
}
