// SPDX-License-Identifier: GPL-3.0-or-later
// The real window repainting a 1,000,000-event song (needs an X display, e.g. Xvfb):
// the time of a full repaint of the canvas's visible region, from the invalidation to
// the end of the paint handler, over repeated paints. Prints the median and the worst.
//   Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 build/bench/paint/screen_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/paint/bench_window.h"
#include "bench/paint/million_song.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "view/KorvanelView.h"

int main(int argc, char** argv)
{
    using korvanel::bench::Pump;
    korvanel::bench::BenchWindow window("screen-bench");
    const std::string path = window.Dir() + "/million.mid";
    std::string error;
    if (!korvanel::WriteFileAtomic(path, korvanel::WriteSong(MakeMillionEventSong()), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!window.Start(argc, argv, path)) return 1;
    wxWindow* canvas = window.App().View()->Canvas();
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
    return 0;
}
