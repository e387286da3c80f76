// SPDX-License-Identifier: GPL-3.0-or-later
// Output timing as a peer on the JACK server sees it, from JACK frame times.
//
//   jack_onset_bench [--notes N] [--through N] [--loop K]
//
// 1. A generated file (N notes at irregular distances, a tempo change half way) played
//    with MCIPlayMIDIFile to a peer's input port. The peer notes each note-on's
//    absolute frame (cycle start + offset); each onset's distance from the first is
//    compared with the distance the file's tempo map gives. Reported: median, p99 and
//    largest error, in ms.
//    With --loop K the same file again with its first two bars looped K times: every
//    onset against where the tempo map puts it pass after pass, and each seam's.
// 2. Through: the peer sends N notes at varying offsets into an input device opened
//    with midiInOpen whose callback calls MIDIOutDirectData (as korvanel-cli record
//    does); the frames from the peer's send to the echo's arrival, in periods.
//
// Needs a JACK server (JACK_DEFAULT_SERVER) and KORVANEL_MIDI_API=jack.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "interfaces/quilmo.h"
#include "platform/midi.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Vlq(Bytes& out, uint32_t v)
{
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) out.push_back(tmp[--n]);
}

void Be32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// N notes on channel 1, division 480; distances of 37 to 247 ticks; tempo 500000 us per
// quarter, 428571 from the middle note on. expectedUs: each note-on's time.
Bytes MakeSong(int notes, std::vector<double>& expectedUs)
{
    Bytes track;
    auto tempo = [&](uint32_t delta, uint32_t us) {
        Vlq(track, delta);
        track.insert(track.end(), {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    };
    tempo(0, 500000);
    double now = 0, usPerTick = 500000.0 / 480;
    uint32_t pending = 0;  // ticks since the last event
    for (int i = 0; i < notes; ++i) {
        const uint32_t gap = 37 + uint32_t(i * 53) % 211;
        if (i == notes / 2) {
            tempo(pending + gap, 428571);
            now += (pending + gap) * usPerTick;
            usPerTick = 428571.0 / 480;
            pending = 0;
            Vlq(track, 0);
        } else {
            now += (pending + gap) * usPerTick;
            Vlq(track, pending + gap);
        }
        expectedUs.push_back(now);
        track.insert(track.end(), {0x90, uint8_t(48 + i % 24), 100});
        Vlq(track, 20);
        track.insert(track.end(), {0x80, uint8_t(48 + i % 24), 0});
        now += 20 * usPerTick;
        pending = 0;
    }
    Vlq(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    Be32(file, uint32_t(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The peer: an input that notes note-on frames (a synthesizer), and an output that
// sends test notes (a keyboard) on a client of its own, as two programs would.
struct Peer {
    jack_client_t* client = nullptr;
    jack_client_t* keyboard = nullptr;
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
    std::vector<uint32_t> onsets = std::vector<uint32_t>(100000);  // note-on frames (channel 1)
    std::vector<uint32_t> echoes = std::vector<uint32_t>(100000);  // note-on frames (channel 2)
    std::vector<uint32_t> sent = std::vector<uint32_t>(100000);
    std::atomic<size_t> onsetCount{0}, echoCount{0}, sentCount{0};
    std::atomic<int> toSend{0};
    std::atomic<int> xruns{0};
    static int Xrun(void* arg)
    {
        static_cast<Peer*>(arg)->xruns.fetch_add(1);
        return 0;
    }
    uint32_t cycle = 0;

    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* p = static_cast<Peer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(p->client);
        void* inBuf = jack_port_get_buffer(p->in, frames);
        for (uint32_t i = 0, n = jack_midi_get_event_count(inBuf); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, inBuf, i) || e.size < 3 || (e.buffer[0] & 0xF0) != 0x90 || !e.buffer[2])
                continue;
            const bool echo = (e.buffer[0] & 0x0F) == 1;
            auto& count = echo ? p->echoCount : p->onsetCount;
            auto& store = echo ? p->echoes : p->onsets;
            const size_t k = count.load();
            if (k < store.size()) {
                store[k] = start + e.time;
                count.store(k + 1);
            }
        }
        return 0;
    }

    static int ProcessKeyboard(jack_nframes_t frames, void* arg)
    {
        auto* p = static_cast<Peer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(p->keyboard);
        void* outBuf = jack_port_get_buffer(p->out, frames);
        jack_midi_clear_buffer(outBuf);
        // One test note every 7 cycles, at an offset that walks through the period.
        if (p->toSend.load() > 0 && ++p->cycle % 7 == 0) {
            const size_t k = p->sentCount.load();
            const jack_nframes_t offset = jack_nframes_t(k * 97 % frames);
            jack_midi_data_t* d = jack_midi_event_reserve(outBuf, offset, 3);
            if (d && k < p->sent.size()) {
                d[0] = 0x91;
                d[1] = 60;
                d[2] = 100;
                p->sent[k] = start + offset;
                p->sentCount.store(k + 1);
                p->toSend.fetch_sub(1);
            }
        }
        return 0;
    }
};

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<double> v)
{
    for (double& x : v) x = std::fabs(x);
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.99), v.back()};
}

class EndWatcher final : public wxEvtHandler {
public:
    std::atomic<bool> ended{false};
    void QueueEvent(wxEvent* event) override
    {
        if (event->GetEventType() == EVT_MCINOTIFY) ended.store(true);
        delete event;
    }
};

int FindDevice(bool output, const std::string& name)
{
    std::string n;
    const uint32_t count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (uint32_t i = 0; i < count; ++i) {
        if (output ? midiOutGetDevName(i, n) : midiInGetDevName(i, n)) continue;
        if (n == name) return int(i);
    }
    return -1;
}

void Echo(HMIDIIN, uint32_t msg, uintptr_t, uintptr_t param1, uintptr_t)
{
    if (msg == MIM_DATA) MIDIOutDirectData(uint8_t(param1), uint8_t(param1 >> 8), uint8_t(param1 >> 16));
}

}  // namespace

int main(int argc, char** argv)
{
    int notes = 400, through = 200, loops = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--notes")) notes = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--through")) through = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--loop")) loops = std::atoi(argv[i + 1]);
    }
    wxInitializer wx;
    Peer peer;
    const std::string name = "onset-peer-" + std::to_string(getpid());
    peer.client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!peer.client) {
        std::fprintf(stderr, "no JACK server\n");
        return 2;
    }
    peer.in = jack_port_register(peer.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    peer.keyboard = jack_client_open((name + "-kbd").c_str(), JackNoStartServer, nullptr);
    if (!peer.keyboard) return 2;
    peer.out = jack_port_register(peer.keyboard, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(peer.client, &Peer::Process, &peer);
    jack_set_process_callback(peer.keyboard, &Peer::ProcessKeyboard, &peer);
    jack_set_xrun_callback(peer.client, &Peer::Xrun, &peer);
    jack_activate(peer.client);
    jack_activate(peer.keyboard);
    const double rate = jack_get_sample_rate(peer.client);
    const unsigned period = jack_get_buffer_size(peer.client);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const int device = FindDevice(true, name + ":in");
    if (device < 0) {
        std::fprintf(stderr, "the peer's port is not an output device\n");
        return 2;
    }
    QuilmoSetOutputDevice(device);

    // 1. File playback.
    std::vector<double> expected;
    const Bytes song = MakeSong(notes, expected);
    const std::string path = "/tmp/jack-onset-bench-" + std::to_string(getpid()) + ".mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    EndWatcher window;
    if (MCIPlayMIDIFile(path.c_str(), &window) != 0) {
        std::fprintf(stderr, "cannot play: %s\n", QuilmoLastError());
        return 2;
    }
    while (!window.ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::remove(path.c_str());
    const size_t got = peer.onsetCount.load();
    // Against the first onset, and each against the one before it: a server without
    // realtime scheduling on a busy machine now and then falls behind the clock (its
    // frames then jump against real time), which moves every later onset at once.
    std::vector<double> errors, steps;
    for (size_t i = 1; i < got && i < expected.size(); ++i) {
        const double atUs = double(uint32_t(peer.onsets[i] - peer.onsets[0])) / rate * 1e6;
        errors.push_back((atUs - (expected[i] - expected[0])) / 1000.0);
        const double stepUs = double(uint32_t(peer.onsets[i] - peer.onsets[i - 1])) / rate * 1e6;
        steps.push_back((stepUs - (expected[i] - expected[i - 1])) / 1000.0);
        if (std::getenv("ONSET_TRACE")) std::fprintf(stderr, "%zu %.3f %.3f\n", i, errors.back(), steps.back());
    }
    std::printf("period %u at %.0f Hz (%.2f ms)\n", period, rate, period / rate * 1000);
    if (errors.empty()) {
        std::printf("file playback: no onsets arrived\n");
    } else {
        const Stats s = Summarise(errors), d = Summarise(steps);
        std::printf("file playback: %zu of %d onsets, %d xruns\n", got, notes, peer.xruns.load());
        std::printf("  onset error against the first: |median| %.3f ms, p99 %.3f ms, max %.3f ms\n", s.median, s.p99,
                    s.max);
        std::printf("  onset error against the one before: |median| %.3f ms, p99 %.3f ms, max %.3f ms\n", d.median,
                    d.p99, d.max);
    }

    // 1b. The first two bars (3840 ticks, 4 s at the first tempo) looped: every pass's
    // onsets where the tempo map puts them, one pass after another with no gap.
    if (loops > 0) {
        constexpr double kLoopUs = 3840 * 500000.0 / 480;
        std::vector<double> want;
        for (int pass = 0; pass < loops; ++pass)
            for (double us : expected)
                if (us < kLoopUs) want.push_back(us + pass * kLoopUs);
        const size_t perPass = want.size() / size_t(loops);
        MCIPractice practice;
        practice.loopStart = 0;
        practice.loopEnd = 3840;
        practice.loopCount = uint32_t(loops);
        MCISetMIDIPractice(practice);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
        peer.onsetCount.store(0);
        const int xrunsBefore = peer.xruns.load();
        EndWatcher looped;
        if (MCIPlayMIDIFile(path.c_str(), &looped) != 0) {
            std::fprintf(stderr, "cannot play: %s\n", QuilmoLastError());
            return 2;
        }
        while (!looped.ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::remove(path.c_str());
        MCISetMIDIPractice(MCIPractice{});
        const size_t n = peer.onsetCount.load();
        std::vector<double> all, seams;
        for (size_t i = 1; i < n && i < want.size(); ++i) {
            const double atUs = double(uint32_t(peer.onsets[i] - peer.onsets[0])) / rate * 1e6;
            all.push_back((atUs - (want[i] - want[0])) / 1000.0);
            if (i % perPass == 0) seams.push_back(all.back());  // each pass's first onset
        }
        std::printf("loop of 2 bars x %d: %zu of %zu onsets (%zu a pass), %d xruns\n", loops, n, want.size(), perPass,
                    peer.xruns.load() - xrunsBefore);
        if (!all.empty()) {
            const Stats s = Summarise(all);
            std::printf("  onset error against the first: |median| %.3f ms, p99 %.3f ms, max %.3f ms\n", s.median,
                        s.p99, s.max);
        }
        if (!seams.empty()) {
            const Stats s = Summarise(seams);
            std::printf("  at the %zu seams (each pass's first onset): |median| %.3f ms, max %.3f ms\n", seams.size(),
                        s.median, s.max);
        }
    }

    // 2. Through.
    const int input = FindDevice(false, name + "-kbd:out");
    HMIDIIN in = nullptr;
    if (through > 0 && input >= 0 && midiInOpen(&in, uint32_t(input), Echo, 0, CALLBACK_FUNCTION) == 0 &&
        MIDIOutDirectOpen(nullptr, 0) == 0) {
        midiInStart(in);
        peer.toSend.store(through);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((peer.echoCount.load() < size_t(through)) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        midiInStop(in);
        midiInClose(in);
        MIDIOutDirectClose(0);
        std::vector<double> periods;
        for (size_t i = 0; i < peer.echoCount.load() && i < peer.sentCount.load(); ++i)
            periods.push_back(double(uint32_t(peer.echoes[i] - peer.sent[i])) / period);
        if (!periods.empty()) {
            const Stats s = Summarise(periods);
            std::printf("through: %zu of %d echoes; latency median %.2f, p99 %.2f, max %.2f periods\n", periods.size(),
                        through, s.median, s.p99, s.max);
        }
    }
    jack_deactivate(peer.keyboard);
    jack_deactivate(peer.client);
    jack_client_close(peer.keyboard);
    jack_client_close(peer.client);
    return 0;
}
