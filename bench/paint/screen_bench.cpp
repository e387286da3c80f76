// SPDX-License-Identifier: GPL-3.0-or-later
// The real window repainting a 1,000,000-event song (needs an X display, e.g. Xvfb):
// the time of a full repaint of the canvas's visible region, from the invalidation to
// the end of the paint handler, over repeated paints. Prints the median and the worst.
//   Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 build/bench/paint/screen_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/log.h>

#include "app/KorvanelApp.h"
#include "bench/paint/million_song.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "view/KorvanelView.h"

namespace {

std::vector<uint8_t> SongBytes()
{
    return korvanel::WriteSong(MakeMillionEventSong());
}

void Pump()
{
    for (int i = 0; i < 20; ++i) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = std::filesystem::temp_directory_path() / "korvanel-screen-bench";
    std::filesystem::create_directories(dir + "/config");
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    const std::string path = dir + "/million.mid";
    std::string error;
    if (!korvanel::WriteFileAtomic(path, SongBytes(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    wxApp::SetInstance(new CKorvanelApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "screen_bench needs an X display\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int status = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        CKorvanelApp& app = wxGetApp();
        if (!app.StartUp(path)) return 1;
        app.MainFrame()->SetSize(0, 0, 1280, 1024);
        Pump();
        wxWindow* canvas = app.View()->Canvas();
        const wxSize client = canvas->GetClientSize();
        std::vector<double> ms;
        for (int i = 0; i < 40; ++i) {
            const auto start = std::chrono::steady_clock::now();
            canvas->Refresh(false);
            canvas->Update();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            Pump();
        }
        std::sort(ms.begin(), ms.end());
        std::printf("events 1000000, visible region %d x %d: full repaint median %.1f ms, p90 %.1f ms, worst %.1f ms\n",
                    client.x, client.y, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
        app.Document()->Modify(false);
        app.MainFrame()->Close(true);
        Pump();
        app.OnExit();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(dir);
    return status;
}
