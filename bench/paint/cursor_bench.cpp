// SPDX-License-Identifier: GPL-3.0-or-later
// The playback cursor moving over a 1,000,000-event song in the real window (needs an X
// display, e.g. Xvfb): the UI thread's time per frame, from the move to the end of the
// paint it causes, and what each frame repaints. Beside it, the same strips repainted
// by painting the song again, as they would be without the picture kept.
//   Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 build/bench/paint/cursor_bench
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
#include "view/song_canvas.h"

namespace {

using korvanel::bench::Pump;

struct Stats {
    double median, p90, worst;
};
Stats Summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    korvanel::bench::BenchWindow window("cursor-bench");
    const std::string path = window.Dir() + "/million.mid";
    std::string error;
    if (!korvanel::WriteFileAtomic(path, korvanel::WriteSong(MakeMillionEventSong()), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!window.Start(argc, argv, path)) return 1;
    CKorvanelApp& app = window.App();
    CKorvanelView* view = app.View();
    auto* canvas = static_cast<CSongCanvas*>(view->Canvas());
    const wxSize client = canvas->GetClientSize();
    for (unsigned zoom : {1u, 16u}) {
        view->m_nZoomX = zoom;
        canvas->Refresh(false);
        canvas->Update();
        Pump();
        canvas->TakePaintLog();
        // One frame a quarter note: the cursor moves zoom pixels each time.
        std::vector<double> ms, moveMs;
        long boxes = 0, pixels = 0, repainted = 0;
        const int frames = 60;
        for (int i = 1; i <= frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            view->ShowPosition(uint32_t(i * 500), 600000, uint64_t(i) * 480);
            moveMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            canvas->Update();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            for (const auto& record : canvas->TakePaintLog()) {
                ++boxes;
                pixels += long(record.area.right - record.area.left) * (record.area.bottom - record.area.top);
                repainted += !record.fromKept;
            }
            Pump();
        }
        const Stats kept = Summary(ms);
        const Stats move = Summary(moveMs);
        // The same strips with the song painted again (what a plain refresh does).
        std::vector<double> again;
        const korvanel::LaneSpan lanes = view->Lanes();
        for (int i = 1; i <= 20; ++i) {
            const int x = int(i * zoom);
            const auto start = std::chrono::steady_clock::now();
            canvas->RefreshRect(wxRect(x - int(zoom), lanes.top, 1, lanes.bottom - lanes.top), false);
            canvas->RefreshRect(wxRect(x, lanes.top, 1, lanes.bottom - lanes.top), false);
            canvas->Update();
            again.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            Pump();
        }
        const Stats painted = Summary(again);
        {
            std::vector<double> pane;
            for (int i = 0; i < 40; ++i) {
                const auto start = std::chrono::steady_clock::now();
                app.MainFrame()->SetStatusText(wxString::Format("0:%02d.0 / 9:59.9", i), 5);
                pane.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                Pump();
            }
            std::printf("pane text alone: median %.3f ms\n", Summary(pane).median);
        }
        std::printf(
            "zoom %2u, window %d x %d: cursor move median %.3f ms (before the paint %.3f), p90 %.3f ms, worst %.3f ms; "
            "%.1f paints a frame, %.0f pixels a frame (of %d), %ld painted the song; "
            "the same strips painting the song: median %.2f ms\n",
            zoom, client.x, client.y, kept.median, move.median, kept.p90, kept.worst, double(boxes) / frames,
            double(pixels) / frames, client.x * client.y, repainted, painted.median);
    }
    return 0;
}
