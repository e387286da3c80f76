// SPDX-License-Identifier: GPL-3.0-or-later
// Soak and through-latency benchmark of the program's record command: the real frame
// and view (under X), the device layer and quilmo. A client on the JACK server plays
// 1,000 messages a second into the chosen input for KORVANEL_SOAK_SECONDS (default
// 60) while the UI thread runs; then the recording stops and the report says whether
// any message was lost or reordered (in the recorded song and at the through output),
// how the process's memory behaved, and the through latency inside the program when
// latency_shim.so is preloaded (LD_PRELOAD).
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/KorvanelApp.h"
#include "resource/ids.h"
#include "bench/record/soak_report.h"
#include "document/KorvanelDoc.h"
#include "interfaces/quilmo.h"
#include "tests/gui/harness.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "view/KorvanelView.h"

namespace {

using namespace std::chrono_literals;
using namespace korvanel::bench;
using korvanel::test::ProcessEvents;
using korvanel::test::View;

// Runs a real event loop, as the program's main loop does (it sleeps in poll until a
// posted event wakes it), for the given time.
void RunEventLoopFor(std::chrono::milliseconds time)
{
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(int(time.count()));
    loop.Run();
}

TEST(RecordSoak, ProgramRecordsAThousandMessagesASecond)
{
    const char* env = std::getenv("KORVANEL_SOAK_SECONDS");
    const uint32_t seconds = env ? uint32_t(std::atoi(env)) : 60;
    ASSERT_TRUE(korvanel::test::StartApp());
    std::filesystem::current_path(korvanel::test::TempDir());
    korvanel::test::JackPeer peer("rec-soak-view");
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    // Checked as it arrives, not kept: the process's memory is the program's.
    SequenceCheck through;
    peer.SetSink(
        [&](const std::vector<unsigned char>& m) { through.Add(m.size() == 3 ? SequenceOf(m[0], m[1], m[2]) : -1); });
    std::this_thread::sleep_for(300ms);
    ASSERT_GE(korvanel::test::FindInput(peer.OutPortName()), 0);
    korvanel::test::App().Devices().ChooseInput({korvanel::test::FindInput(peer.OutPortName()), peer.OutPortName()});
    View()->m_bThrough = true;
    QuilmoSetOutputDevice(korvanel::test::FindOutput(peer.InPortName()));
    wxTEST_DIALOG(korvanel::test::SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_TRUE(peer.OnlyProgramConnected(peer.OutPortName()));
    ProcessEvents(200ms);

    const uint32_t total = seconds * 1000;
    std::atomic<bool> done{false};
    std::thread player([&] {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
            peer.Send(MessageFor(i));
        }
        done = true;
    });
    std::vector<long> rss;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto wallStart = std::chrono::steady_clock::now();
    for (uint32_t s = 0; !done; ++s) {
        if (s % 5 == 0) rss.push_back(RssKiB(getpid()));
        RunEventLoopFor(1000ms);
    }
    player.join();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    auto cpu = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    std::printf("process CPU while recording: %.0f%% of one core\n", 100.0 * (cpu(after) - cpu(before)) / wall);
    ProcessEvents(500ms);
    rss.push_back(RssKiB(getpid()));
    const int xruns = peer.Xruns();
    korvanel::test::SendCommand(ID_RECORD);

    PrintRss("program", rss);
    std::printf("song events held: %zu (%zu KiB)\n", korvanel::test::Doc()->m_arrTracks.at(0)->m_arrEvents.size(),
                korvanel::test::Doc()->m_arrTracks.at(0)->m_arrEvents.size() * sizeof(CMIDIEvent) / 1024);
    std::printf("JACK cycles dropped (xruns) during the run: %d\n", xruns);
    through.Print("through output", total);
    SequenceCheck stored;
    const auto& events = korvanel::test::Doc()->m_arrTracks.at(0)->m_arrEvents;
    for (size_t i = 3; i + 1 < events.size(); ++i) {
        const auto& e = events[i];
        stored.Add(SequenceOf(e.m_bStatus, e.m_bData1, e.m_arrData.empty() ? 0 : e.m_arrData[0]));
    }
    stored.Print("recorded song", total);
    if (xruns == 0) {
        EXPECT_EQ(stored.count, long(total));
    }

    using WriteFn = void (*)(const char*);
    if (auto write = reinterpret_cast<WriteFn>(dlsym(RTLD_DEFAULT, "KorvanelLatencyShimWrite"))) {
        const std::string path = korvanel::test::TempDir() + "/latency.txt";
        write(path.c_str());
        ReportLatency(path);
    } else {
        std::printf("latency: run with LD_PRELOAD=.../libkorvanel_record_latency_shim.so to measure it\n");
    }
}

}  // namespace
