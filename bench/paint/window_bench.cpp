// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on a real file (needs an X display, e.g. Xvfb): the UI thread's time,
// wall clock and the thread's own CPU, for each of open (File Open's load), the first
// paint, zoom in and out on each axis (each command repaints at once), page down,
// the detail dialog (command until its modal loop runs, shown and painted) and print
// preview (command until the preview frame has painted its page); and the process's
// resident memory in the empty window, after the open, and at the end.
//   Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 build/bench/paint/window_bench FILE.mid
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/print.h>

#include "resource/ids.h"
#include "bench/paint/bench_window.h"
#include "view/KorvanelView.h"

namespace {

using korvanel::bench::Pump;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double StatusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

struct Timing {
    double wallMs = 0, cpuMs = 0;
};

Timing Time(const std::function<void()>& step)
{
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    step();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            ThreadCpuMs() - cpu};
}

void Report(const char* what, const Timing& t)
{
    std::printf("  %-22s %8.1f ms wall %8.1f ms UI-thread CPU\n", what, t.wallMs, t.cpuMs);
}

void Command(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_bench FILE.mid   (needs an X display)\n");
        return 2;
    }
    const std::string path = std::filesystem::absolute(argv[1]).string();
    korvanel::bench::BenchWindow window("window-bench");
    if (!window.Start(1, argv, "")) return 1;  // the file is opened as a timed step
    CKorvanelApp& app = window.App();
    wxWindow* frame = app.MainFrame();
    const double emptyMb = StatusMb("VmRSS:");
    std::printf("%s (%ju bytes)\n", path.c_str(), uintmax_t(std::filesystem::file_size(path)));

    // A large file is read on a thread of its own: the command returns at once, and the
    // song is shown when the thread has read it. The UI thread's CPU over the whole open
    // is what it spent on it (starting it, idle passes, taking the song in).
    {
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const auto since = [&] {
            return Timing{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                          ThreadCpuMs() - cpu};
        };
        app.OpenFile(path);
        Report("open (command)", since());
        korvanel::bench::WaitForOpen();
        Report("open (until shown)", since());
    }
    wxScrolledCanvas* canvas = app.View()->Canvas();
    Report("first paint", Time([&] {
               canvas->Refresh(false);
               canvas->Update();
           }));
    Pump();
    const double openMb = StatusMb("VmRSS:");
    Report("zoom in x (1 -> 2)", Time([&] { Command(frame, ID_ZOOM_IN_X); }));
    Report("zoom in x (2 -> 4)", Time([&] { Command(frame, ID_ZOOM_IN_X); }));
    Report("zoom out x (4 -> 2)", Time([&] { Command(frame, ID_ZOOM_OUT_X); }));
    Report("zoom out x (2 -> 1)", Time([&] { Command(frame, ID_ZOOM_OUT_X); }));
    Report("zoom in y (1 -> 2)", Time([&] { Command(frame, ID_ZOOM_IN_Y); }));
    Report("zoom out y (2 -> 1)", Time([&] { Command(frame, ID_ZOOM_OUT_Y); }));
    Pump();
    Report("page down", Time([&] {
               int x = 0, y = 0, ppuX = 1, ppuY = 1;
               canvas->GetViewStart(&x, &y);
               canvas->GetScrollPixelsPerUnit(&ppuX, &ppuY);
               canvas->Scroll(x, y + canvas->GetClientSize().y / std::max(1, ppuY));
               canvas->Update();
           }));
    Report("page right", Time([&] {
               int x = 0, y = 0, ppuX = 1, ppuY = 1;
               canvas->GetViewStart(&x, &y);
               canvas->GetScrollPixelsPerUnit(&ppuX, &ppuY);
               canvas->Scroll(x + canvas->GetClientSize().x / std::max(1, ppuX), y);
               canvas->Update();
           }));
    Pump();
    // The detail dialog is modal: its loop runs this once it is shown and painted.
    Timing detail;
    {
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        wxTheApp->CallAfter([&] {
            detail = {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                      ThreadCpuMs() - cpu};
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(w, wxDialog); dialog && dialog->IsModal()) dialog->EndModal(wxID_OK);
        });
        Command(frame, ID_DETAIL_INFO);
    }
    Report("detail dialog", detail);
    Pump();
    Report("print preview", Time([&] {
               Command(frame, wxID_PREVIEW);
               for (wxWindow* w : wxTopLevelWindows)
                   if (auto* preview = wxDynamicCast(w, wxPreviewFrame)) {
                       preview->Update();
                       for (wxWindow* child : preview->GetChildren()) child->Update();
                   }
           }));
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* preview = wxDynamicCast(w, wxPreviewFrame)) preview->Close(true);
    Pump();
    std::printf("  memory: empty window %.1f MB, after the open %.1f MB (+%.1f MB), at the end %.1f MB, peak %.1f MB\n",
                emptyMb, openMb, openMb - emptyMb, StatusMb("VmRSS:"), StatusMb("VmHWM:"));
    // The same file again over the song shown: the old song stays shown until the new
    // one is read, then goes.
    Report("open over the song", Time([&] {
               app.OpenFile(path);
               korvanel::bench::WaitForOpen();
           }));
    wxMilliSleep(500);  // the old song is freed on a thread of its own
    std::printf("  memory: after the second open %.1f MB, peak %.1f MB\n", StatusMb("VmRSS:"), StatusMb("VmHWM:"));
    return 0;
}
