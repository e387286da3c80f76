#include "app/KorvanelApp.h"

#include <cstdio>

#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include "app/AboutDlg.h"
#include "app/DocManager.h"
#include "app/MainFrame.h"
#include "app/app_icon.h"
#include "app/ids.h"
#include "app/strings.h"
#include "app/wx_language.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "platform/midi.h"
#include "platform/soundfont_choice.h"
#include "platform/profile.h"
#include "view/KorvanelView.h"

wxIMPLEMENT_APP_NO_MAIN(CKorvanelApp);

namespace {

// Files dropped on the frame open as with File Open; of several, the first.
class CFileDropTarget : public wxFileDropTarget {
public:
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty()) return false;
        wxGetApp().CallAfter([path = files[0].utf8_string()] { wxGetApp().OpenFile(path); });
        return true;
    }
};

// ShowError in the program: a message box with the error icon, one OK button and the
// application's name as caption.
void ShowErrorBox(const std::string& text)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(korvanel::app::kAppName), wxOK | wxICON_ERROR, parent);
}

}  // namespace

CKorvanelApp::CKorvanelApp()
{
    SetAppName("korvanel");
    SetAppDisplayName(wxString::FromUTF8(korvanel::app::kAppName));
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
    // No option parsing: the whole tail is a path, as the original reads it.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
    std::vector<const char*> raw;
    for (const auto& arg : args) raw.push_back(arg.c_str());
    return StartUp(CommandTail(int(raw.size()), raw.data()));
}

bool CKorvanelApp::StartUp(const std::string& commandTail)
{
    korvanel::app::UseJapaneseWxTexts();
    wxInitAllImageHandlers();
    korvanel::SetErrorReporter(ShowErrorBox);
    korvanel::Profile();  // the one profile of the process, recent files included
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
        return false;
    }
    SetTopWindow(frame);
    frame->SetIcons(korvanel::app::AppIcons());
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnAppAbout(); }, wxID_ABOUT);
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
    if (m_docManager) {
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            config->SetPath(kRecentFilesGroup);
            m_docManager->FileHistorySave(*config);
            config->SetPath("/");
            config->Flush();
        }
    }
    korvanel::SetErrorReporter(nullptr);
    m_docManager.reset();
    return wxApp::OnExit();
}
