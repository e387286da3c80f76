// SPDX-License-Identifier: GPL-3.0-or-later
// Soak and through-latency benchmark of recording: plays 1,000 messages a second into a
// recorder's input for a given time, with through on, and reports whether any message
// was lost or reordered (in the saved song and at the through output), how the
// recorder's memory behaved, and the through latency inside the recorder (from its
// input callback to its MIDIOutDirectData call, timed by latency_shim.so).
//
//   record_soak SECONDS CLI SHIM      records with korvanel-cli record
//
// Needs a JACK server (JACK_DEFAULT_SERVER); KORVANEL_MIDI_API=jack.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "bench/record/soak_report.h"

using namespace std::chrono_literals;
using namespace korvanel::bench;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_soak SECONDS CLI SHIM\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const std::string cli = argv[2], shim = argv[3];
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/korvanel-record-soak-" + std::to_string(getpid());
    const std::string song = dir + "/soak.mid", latency = dir + "/latency.txt";
    std::filesystem::create_directories(dir);

    korvanel::test::JackPeer peer("rec-soak");
    if (!peer.Ok()) {
        std::fprintf(stderr, "record_soak: no JACK server: %s\n", peer.Error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(300ms);
    const int in = korvanel::test::FindInput(peer.OutPortName()), out = korvanel::test::FindOutput(peer.InPortName());
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "record_soak: the test ports are not in the device lists\n");
        return 1;
    }

    setenv("LD_PRELOAD", shim.c_str(), 1);
    setenv("KORVANEL_BENCH_LATENCY_OUT", latency.c_str(), 1);
    korvanel::test::Child recorder(
        {cli, "record", song, "--through", "--in", std::to_string(in), "--out", std::to_string(out)});
    unsetenv("LD_PRELOAD");
    if (!recorder.WaitForText("recording from", 10s)) {
        std::fprintf(stderr, "record_soak: the recorder did not start:\n%s\n", recorder.Stderr().c_str());
        return 1;
    }
    std::this_thread::sleep_for(200ms);

    const uint32_t total = uint32_t(seconds) * 1000;
    std::vector<long> rss;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < total; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
        peer.Send(MessageFor(i));
        if (i % 5000 == 0) rss.push_back(RssKiB(recorder.Pid()));
    }
    std::this_thread::sleep_for(500ms);
    const auto heard = peer.Heard();
    const int xruns = peer.Xruns();
    recorder.Signal(SIGINT);
    const int status = recorder.Wait(30s);
    std::printf("recorder exit status %d\n", status);
    PrintRss("recorder", rss);
    std::printf("JACK cycles dropped (xruns) during the run: %d\n", xruns);

    SequenceCheck through;
    for (const auto& m : heard) through.Add(m.bytes.size() == 3 ? SequenceOf(m.bytes[0], m.bytes[1], m.bytes[2]) : -1);
    through.Print("through output", total);

    std::vector<uint8_t> bytes;
    std::string error;
    CSong recorded;
    if (!korvanel::ReadFileBytes(song, bytes, error) || korvanel::ReadSong(bytes, recorded).code != 0 ||
        recorded.m_arrTracks.size() != 1) {
        std::fprintf(stderr, "record_soak: the saved song cannot be read: %s\n", error.c_str());
        return 1;
    }
    SequenceCheck stored;
    const auto& events = recorded.m_arrTracks[0]->m_arrEvents;
    for (size_t i = 3; i + 1 < events.size(); ++i) {
        const auto& e = events[i];
        stored.Add(SequenceOf(e.m_bStatus, e.m_bData1, e.m_arrData.empty() ? 0 : e.m_arrData[0]));
    }
    stored.Print("saved song", total);
    ReportLatency(latency);
    std::filesystem::remove_all(dir);
    return 0;
}
