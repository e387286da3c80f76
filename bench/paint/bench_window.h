// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real program in a window, for the benchmarks that time it under an X display:
// a scratch settings folder, wx started, the frame at 1280 x 1024 with its file, and at
// the end the song closed unsaved, the program ended and the folder removed. UI thread.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/log.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"

namespace korvanel::bench {

// Runs what the window has to do now: pending events, paints, timers.
inline void Pump()
{
    for (int i = 0; i < 20; ++i) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
    }
}

// Runs the event loop, sleeping in it between events, until a background open has
// shown its song (a large file is read on a thread of its own).
inline void WaitForOpen()
{
    CKorvanelDocManager* manager = wxGetApp().DocManager();
    while (manager && manager->IsOpening()) {
        wxEventLoopBase::GetActive()->DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
    }
}

class BenchWindow {
public:
    // name: the benchmark's, for its folder and its messages.
    explicit BenchWindow(const char* name)
        : m_name(name), m_dir(std::filesystem::temp_directory_path() /
                              (std::string("korvanel-") + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_dir + "/config");
        setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    ~BenchWindow()
    {
        if (m_started) {
            App().Document()->Modify(false);
            App().MainFrame()->Close(true);
            Pump();
            App().OnExit();
        }
        m_loop.reset();
        if (m_entered) wxEntryCleanup();
        std::filesystem::remove_all(m_dir);
    }

    // A folder of the benchmark's own, removed at the end.
    const std::string& Dir() const { return m_dir; }

    // Starts the program on path ("" for an empty window); false, said on standard
    // error, without a display or when the program does not start.
    bool Start(int argc, char** argv, const std::string& path)
    {
        wxApp::SetInstance(new CKorvanelApp);
        m_entered = wxEntryStart(argc, argv);
        if (!m_entered) {
            std::fprintf(stderr, "%s needs an X display\n", m_name);
            return false;
        }
        delete wxLog::SetActiveTarget(new wxLogStderr);
        m_loop = std::make_unique<Loop>();
        m_started = App().StartUp(path);
        if (!m_started) {
            std::fprintf(stderr, "%s: the program did not start\n", m_name);
            return false;
        }
        App().MainFrame()->SetSize(0, 0, 1280, 1024);
        WaitForOpen();
        Pump();
        return true;
    }

    CKorvanelApp& App() const { return wxGetApp(); }

private:
    struct Loop {
        wxGUIEventLoop loop;
        wxEventLoopActivator active{&loop};
    };
    const char* m_name;
    std::string m_dir;
    bool m_entered = false;
    bool m_started = false;
    std::unique_ptr<Loop> m_loop;
};

}  // namespace korvanel::bench
