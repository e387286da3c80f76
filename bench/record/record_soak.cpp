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
#include "platform/midi.h"
#include "tests/record/jack_peer.h"
#include "tests/record/subprocess.h"

namespace {

using namespace std::chrono_literals;

// Message i: a control change whose channel, controller and value spell i, so order and
// loss can be read back from the bytes alone (262,144 distinct messages).
std::vector<uint8_t> MessageFor(uint32_t i)
{
    return {uint8_t(0xB0 | ((i >> 14) & 0x0F)), uint8_t((i >> 7) & 0x7F), uint8_t(i & 0x7F)};
}

long SequenceOf(uint8_t status, uint8_t d1, uint8_t d2)
{
    if ((status & 0xF0) != 0xB0) return -1;
    return long(status & 0x0F) << 14 | long(d1) << 7 | d2;
}

long RssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int Find(bool input, const std::string& name)
{
    const uint32_t count = input ? midiInGetNumDevs() : midiOutGetNumDevs();
    for (uint32_t i = 0; i < count; ++i) {
        std::string n;
        if ((input ? midiInGetDevName(i, n) : midiOutGetDevName(i, n)) == MMSYSERR_NOERROR && n == name) return int(i);
    }
    return -1;
}

// Counts messages out of sequence; expected runs 0..total-1.
struct SequenceCheck {
    long next = 0, lost = 0, reordered = 0, foreign = 0;
    void Add(long seq)
    {
        if (seq < 0) ++foreign;
        else if (seq < next) ++reordered;
        else {
            lost += seq - next;
            next = seq + 1;
        }
    }
};

void Percentiles(std::vector<double> v, const char* what)
{
    if (v.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    std::printf("%s (us): median %.1f  p99 %.1f  p99.9 %.1f  max %.1f  (%zu samples)\n", what, at(0.5), at(0.99),
                at(0.999), v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_soak SECONDS CLI SHIM\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const std::string cli = argv[2], shim = argv[3];
    const std::string dir = std::filesystem::temp_directory_path().string() + "/korvanel-record-soak-" + std::to_string(getpid());
    const std::string song = dir + "/soak.mid", latency = dir + "/latency.txt";
    std::filesystem::create_directories(dir);

    korvanel::test::JackPeer peer("rec-soak");
    if (!peer.Ok()) {
        std::fprintf(stderr, "record_soak: no JACK server: %s\n", peer.Error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(300ms);
    const int in = Find(true, peer.OutPortName()), out = Find(false, peer.InPortName());
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "record_soak: the test ports are not in the device lists\n");
        return 1;
    }

    setenv("LD_PRELOAD", shim.c_str(), 1);
    setenv("KORVANEL_BENCH_LATENCY_OUT", latency.c_str(), 1);
    korvanel::test::Child recorder({cli, "record", song, "--through", "--in", std::to_string(in), "--out", std::to_string(out)});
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
    recorder.Signal(SIGINT);
    const int status = recorder.Wait(30s);
    std::printf("recorder exit status %d\n", status);
    std::printf("recorder RSS every 5 s (KiB):");
    for (long kib : rss) std::printf(" %ld", kib);
    std::printf("\n");

    SequenceCheck through;
    for (const auto& m : heard)
        if (m.bytes.size() == 3) through.Add(SequenceOf(m.bytes[0], m.bytes[1], m.bytes[2]));
        else ++through.foreign;
    std::printf("through output: %zu of %u heard, %ld lost, %ld reordered, %ld other\n", heard.size(), total,
                through.lost + (total - through.next), through.reordered, through.foreign);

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
    std::printf("saved song: %zu messages of %u, %ld lost, %ld reordered, %ld other\n", events.size() - 4, total,
                stored.lost + (total - stored.next), stored.reordered, stored.foreign);

    std::ifstream lat(latency);
    std::string line;
    std::vector<double> us, call;
    long mismatched = 0;
    while (std::getline(lat, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long long inNs = 0, outNs = 0, doneNs = 0;
        std::string inMsg, outMsg;
        fields >> inNs >> outNs >> inMsg >> outMsg >> doneNs;
        call.push_back(double(doneNs - outNs) / 1000.0);
        if (inMsg != outMsg) ++mismatched;
        us.push_back(double(outNs - inNs) / 1000.0);
    }
    Percentiles(us, "through latency inside the recorder");
    Percentiles(call, "time spent in MIDIOutDirectData");
    if (mismatched) std::printf("latency pairs whose messages differ: %ld\n", mismatched);
    std::filesystem::remove_all(dir);
    return 0;
}
