// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/msgdlg.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"

namespace korvanel::test {
namespace {

// Set only by StartApp, from the result of StartUp. A failed start leaves it false, so the next
// StartApp tries again; closing the frame does not clear it, which is why StartApp and main also
// test Frame().
bool g_running = false;
std::string g_tempDir;
// Holds at most one body, set by ShowNextModalForReal and taken by the first dialog that reaches
// UnansweredDialogHook::Enter.
std::function<void(wxDialog*)> g_realModalBody;

// The last word on modal dialogs: one that no wxTEST_DIALOG expectation answered
// fails the test and is cancelled instead of waiting for a user.
class UnansweredDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (g_realModalBody) {
            // Enter runs before the dialog's modal loop exists, so the body is queued on the
            // dialog and runs once that loop handles events.
            dialog->CallAfter([dialog, body = std::move(g_realModalBody)] { body(dialog); });
            // A moved-from std::function has an unspecified state; clearing it makes sure the
            // following dialog is cancelled again.
            g_realModalBody = nullptr;
            return wxID_NONE;  // shown for real
        }
        ADD_FAILURE() << "modal dialog \"" << dialog->GetTitle().utf8_string()
                      << "\" shown without an expectation; cancelled";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    // Reports the place of the assertion itself, not this handler. The failure is non-fatal, so
    // the code that asserted carries on.
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

}  // namespace

bool StartApp(const std::string& commandTail)
{
    if (!g_running) {
        g_running = App().StartUp(commandTail);
        ProcessEvents(std::chrono::milliseconds(50));
        return g_running;
    }
    if (!Frame()) return false;  // an earlier test ended the program
    // Close what an earlier test left open, drop the song unsaved, start over.
    for (wxWindow* w : wxTopLevelWindows)
        if (w != Frame() && !w->IsBeingDeleted()) w->Destroy();
    // Destroy only queues a top-level window for deletion; this round carries the deletions out
    // before the document and view are reset.
    ProcessEvents();
    Doc()->Modify(false);
    CKorvanelView* view = View();
    // Zoom and extents live in the view and may still hold what an earlier test set, so they go
    // back to fixed values before the tail is opened.
    view->m_nZoomX = view->m_nZoomY = 1;
    view->m_nMaxX = view->m_nMaxY = 10;
    Doc()->SetDocSize(5500, 1800);
    App().OpenCommandLine(commandTail);
    if (commandTail.empty()) {
        // A new song after the reset, as a fresh start shows it.
    }
    ProcessEvents(std::chrono::milliseconds(20));
    return true;
}

bool AppRunning()
{
    return g_running;
}

CKorvanelApp& App()
{
    return wxGetApp();
}

CMainFrame* Frame()
{
    return App().MainFrame();
}

CKorvanelDoc* Doc()
{
    return App().Document();
}

CKorvanelView* View()
{
    return App().View();
}

void ProcessEvents(std::chrono::milliseconds minimum)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The ceiling counts from the start and includes minimum: 50 ms gives up after 5.05 s, even if
    // handlers keep queuing new events.
    const auto limit = start + minimum + std::chrono::seconds(5);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (;;) {
        if (loop) loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
        // The result is ignored, so an idle handler that asks for more idle time does not keep
        // this loop going.
        wxTheApp->ProcessIdle();
        const auto now = Clock::now();
        const bool busy = wxTheApp->HasPendingEvents() || (loop && loop->Pending());
        if (now >= limit) break;
        if (now - start >= minimum && !busy) break;
        // Sleeps only while waiting for minimum to pass with nothing queued; when busy, the next
        // round starts at once. With minimum 0 and an empty queue there is one round and no sleep.
        if (!busy) wxMilliSleep(2);
    }
}

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto limit = std::chrono::steady_clock::now() + bound;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (;;) {
        if (loop) loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        // Tested after a round but before the time limit, so even a bound of zero handles one
        // round, and a condition met in the last round still counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= limit) return false;
        wxMilliSleep(2);
    }
}

void PostCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(Frame());
    // wxPostEvent queues a copy, so the local event may go out of scope; the handler runs inside
    // ProcessEvents below.
    wxPostEvent(Frame()->GetEventHandler(), event);
    ProcessEvents();
}

void SendCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(Frame());
    // Events the handler queues stay pending, as no ProcessEvents follows; a caller that needs
    // their effect must run it.
    Frame()->ProcessWindowEvent(event);
}

void PaintNow()
{
    if (wxWindow* canvas = View()->Canvas()) {
        // Refresh marks the whole canvas as needing paint; without it Update would have nothing to
        // do on an unchanged canvas.
        canvas->Refresh();
        canvas->Update();
    }
    ProcessEvents();
}

// The pixbuf's pixels into image (as large as the pixbuf), and the pixbuf let go.
static void CopyPixels(GdkPixbuf* pixels, wxImage& image)
{
    const int stride = gdk_pixbuf_get_rowstride(pixels), channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels) && y < image.GetHeight(); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(pixels) && x < image.GetWidth(); ++x) {
            // Rows may be padded, so they advance by the stride and not by width times channels.
            // With 5 pixels of 3 channels and a stride of 16, pixel 1 of row 2 starts at 2 * 16 +
            // 1 * 3 = 35.
            const guchar* p = data + y * stride + x * channels;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    g_object_unref(pixels);
}

wxImage CanvasPixels()
{
    wxWindow* canvas = View()->Canvas();
    canvas->Update();
    ProcessEvents();
    // From the X server itself (wxScreenDC may hand back an older picture).
    const wxSize size = canvas->GetClientSize();
    GdkWindow* window = gtk_widget_get_window(canvas->GetHandle());
    gdk_display_sync(gdk_window_get_display(window));
    GdkPixbuf* pixels = window ? gdk_pixbuf_get_from_window(window, 0, 0, size.x, size.y) : nullptr;
    wxImage image(size.x, size.y);
    if (pixels) CopyPixels(pixels, image);
    return image;
}

wxImage WindowPixels(wxWindow* window)
{
    // What is pending may ask for a repaint (a call after another window's paint).
    ProcessEvents();
    window->Update();
    ProcessEvents();
    // From the screen as the X server has it, at the window's place.
    const wxSize size = window->GetClientSize();
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    // A wxImage needs at least one pixel each way. A client area of 0 by 20 gives a black image of
    // 1 by 20, and the screen is not read.
    wxImage image(std::max(size.x, 1), std::max(size.y, 1));
    GdkWindow* root = gdk_get_default_root_window();
    // Drawing requests reach the X server asynchronously; the sync waits until it has handled
    // those already sent, so the read below sees them.
    gdk_display_sync(gdk_window_get_display(root));
    GdkPixbuf* pixels =
        size.x > 0 && size.y > 0 ? gdk_pixbuf_get_from_window(root, at.x, at.y, size.x, size.y) : nullptr;
    if (pixels) CopyPixels(pixels, image);
    return image;
}

bool OpenFile(const std::string& path)
{
    const bool opened = App().OpenFile(path);
    ProcessEvents();
    return opened;
}

void ShowNextModalForReal(std::function<void(wxDialog*)> body)
{
    g_realModalBody = std::move(body);
}

void EndShownDialog(wxDialog* dialog, int id)
{
    // A native GTK message box waits for a GTK response, which EndModal does not supply. Ids other
    // than yes, no and OK are sent as cancel.
    if (dynamic_cast<wxMessageDialog*>(dialog) && GTK_IS_DIALOG(dialog->GetHandle())) {
        const int response = id == wxID_YES  ? GTK_RESPONSE_YES
                             : id == wxID_NO ? GTK_RESPONSE_NO
                             : id == wxID_OK ? GTK_RESPONSE_OK
                                             : GTK_RESPONSE_CANCEL;
        gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), response);
        return;
    }
    dialog->EndModal(id);
}

std::string TempDir()
{
    return g_tempDir;
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = g_tempDir + "/" + name;
    // The name may contain folders, such as "a/b.mid"; they are made first because ofstream does
    // not create them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<uint8_t> MakeSong(uint16_t division, const std::vector<std::vector<int>>& tracks)
{
    // Header numbers are big-endian: division 480 is 0x01E0, stored as 0x01, 0xE0. The track count
    // fills only its low byte, so at most 255 tracks can be given.
    std::vector<uint8_t> out = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                1,
                                0,
                                uint8_t(tracks.size()),
                                uint8_t(division >> 8),
                                uint8_t(division & 0xFF)};
    // Writes a MIDI variable-length number: 7-bit groups, highest first, with the top bit set on
    // all but the last. 479 is 3 * 128 + 95, so it becomes 0x83, 0x5F. Five groups are enough for
    // 32 bits.
    auto varLen = [](std::vector<uint8_t>& b, uint32_t v) {
        uint8_t groups[5];
        int n = 0;
        // The body runs once even for zero, which must still produce one byte.
        do {
            groups[n++] = v & 0x7F;
            v >>= 7;
        } while (v);
        while (n-- > 0) b.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
    };
    for (const auto& notes : tracks) {
        std::vector<uint8_t> events;
        for (size_t k = 0; k < notes.size(); ++k) {
            // The one tick here and the division - 1 ticks of the note's length add up to a
            // quarter note. At 480, the first note sounds from 0 to 479 and the second starts at
            // 480.
            varLen(events, k == 0 ? 0 : 1);
            events.insert(events.end(), {0x90, uint8_t(notes[k]), 64});
            varLen(events, division > 0 ? division - 1u : 0u);
            events.insert(events.end(), {0x80, uint8_t(notes[k]), 0});
        }
        events.insert(events.end(), {0, 0xFF, 0x2F, 0});
        // The chunk length precedes the events, so they are gathered in their own buffer first.
        // One note at division 480 takes 4 + 5 bytes, plus 4 for the end-of-track event: 13. An
        // empty entry still gets that event.
        const uint32_t length = uint32_t(events.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                               uint8_t(length)});
        out.insert(out.end(), events.begin(), events.end());
    }
    return out;
}

std::string CorpusDir()
{
    const std::string dir = KORVANEL_CORPUS_DIR;
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

wxString MenuText(int id)
{
    return korvanel::MenuCommandText(Frame(), id);
}

bool MenuEnabled(int id)
{
    return korvanel::IsMenuCommandEnabled(Frame(), id);
}

bool MenuChecked(int id)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    // Runs the update handlers first, as opening the menu would; otherwise the check mark could be
    // out of date.
    bar->UpdateMenus();
    // The item is looked up first because IsChecked asserts on an unknown id, and AssertToFailure
    // would turn that into a test failure.
    return bar->FindItem(id) && bar->IsChecked(id);
}

}  // namespace korvanel::test

// The test program: a private profile, wx started once, the tests, an orderly end.
int main(int argc, char** argv)
{
    using namespace korvanel::test;
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no display and no folder.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/korvanel-gui-test.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_tempDir = pattern;
    const std::string config = g_tempDir + "/config";
    std::filesystem::create_directories(config);
    // The environment is set before the application object and wx exist, so whatever looks up the
    // settings folder finds the private one.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    wxApp::SetInstance(new CKorvanelApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "gui test: wx could not start (is DISPLAY set?)\n");
        std::error_code ignored;
        std::filesystem::remove_all(g_tempDir, ignored);
        return 1;
    }
    // SetActiveTarget hands back the previous log target, which the caller then owns.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(AssertToFailure);
    int status = 0;
    {
        // This loop is never run; it is only made active, so that ProcessEvents can find it and
        // dispatch native events. The block ends its life before wxEntryCleanup.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        UnansweredDialogHook fallback;
        fallback.Register();
        status = RUN_ALL_TESTS();
        if (g_running && Frame()) {
            if (Doc()) Doc()->Modify(false);
            Frame()->Close(true);
            ProcessEvents();
            // wxEntryStart does not go through wx's usual run and exit sequence, so OnExit has to
            // be called by hand. It comes after the events that finish closing the frame.
            wxTheApp->OnExit();
        }
        fallback.Unregister();
    }
    wxEntryCleanup();
    // With an error code, remove_all reports failure without throwing, so the tests' status is
    // still returned.
    std::error_code ignored;
    std::filesystem::remove_all(g_tempDir, ignored);
    return status;
}

namespace korvanel::test {

int ExpectErrorBox::OnInvoked(wxMessageDialog* dialog) const
{
    // These checks are non-fatal, so a box that differs is still answered with OK and the code
    // that opened it can return.
    EXPECT_EQ(dialog->GetMessage().utf8_string(), m_text.utf8_string());
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Korvanel");
    const long style = dialog->GetMessageDialogStyle();
    EXPECT_TRUE(style & wxICON_ERROR) << "error icon";
    // Masks out everything but the button flags, so an OK and Cancel box fails while the icon bits
    // do not matter here.
    EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO), long(wxOK)) << "one OK button";
    return wxID_OK;
}

}  // namespace korvanel::test
