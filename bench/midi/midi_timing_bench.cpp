// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI timing on this machine, as whole runs (not Google Benchmark: what counts is the
// spread of lateness over real time, not a loop's speed).
//
//   midi_timing_bench [--seconds S]
//
// 1. File playback: a generated song (sixteenth notes, tempo changes) played by the
//    player's own scheduler thread on the monotonic clock; lateness of each message at the output
//    call against its scheduled time.
// 2. Direct song: the rhythm machine's 202-entry list shape at 600 beats a minute.
// 3. Input to through: MidiInCall posts the block, the "user-interface thread" takes it
//    and calls MIDIOutDirectData; time from the callback's start to the output call's
//    return. Needs a JACK server for the output port (skipped otherwise).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rtmidi/RtMidi.h>
#include <wx/init.h>

#include "interfaces/quilmo.h"
#include "quilmo/direct_song_sequence.h"
#include "quilmo/play_thread.h"
#include "quilmo/scheduler.h"

using namespace korvanel::seq;

namespace {

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.99), v.back()};
}

class LatenessSink final : public MessageSink {
public:
    explicit LatenessSink(std::vector<int64_t> schedule) : m_schedule(std::move(schedule)) {}
    void Short(uint32_t, int64_t) override
    {
        // The messages that leave the output neutral at the end are not the song's.
        if (m_next >= m_schedule.size()) return;
        const int64_t now = SteadyClock().NowUs();
        lateness.push_back(double(now - start - m_schedule[m_next++]) / 1000.0);
    }
    void Long(const uint8_t*, size_t, int64_t) override {}
    int64_t start = 0;
    std::vector<double> lateness;  // ms

private:
    std::vector<int64_t> m_schedule;
    size_t m_next = 0;
};

// Plays the sequence as the player does: the scheduler on its own thread (realtime
// when granted), on the monotonic clock.
void PlayToTheEnd(const Sequence& sequence, LatenessSink& sink)
{
    SteadyClock clock;
    Scheduler scheduler(sequence, sink);
    sink.start = clock.NowUs();
    scheduler.Start(0, sink.start);
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    PlayThread thread(scheduler, clock);
    thread.Run(
        [&](PlayThread::Outcome) {
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_all();
        },
        true);
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
}

void Report(const char* what, const std::vector<double>& ms)
{
    const Stats s = Summarise(ms);
    std::printf("%-34s n=%-6zu median %.3f ms  p99 %.3f ms  max %.3f ms  last %.3f ms\n", what, ms.size(), s.median,
                s.p99, s.max, ms.back());
}

void FilePlayback(double seconds)
{
    // Sixteenth notes at 120 bpm, 480 ticks a quarter, with a tempo change every bar
    // between 100 and 140 bpm: times from the player's own tempo map.
    korvanel::TempoMap map(480);
    const uint64_t endTick = uint64_t(seconds * 2 * 480);
    for (uint64_t tick = 0, i = 0; tick < endTick; tick += 1920, ++i)
        map.SetTempo(tick, 60000000u / (100 + 10 * (i % 5)));
    Sequence sequence;
    for (uint64_t tick = 0; tick < endTick; tick += 120)
        sequence.events.push_back({map.TimeUs(tick), tick, 0x643C90, 0, 0});
    std::vector<int64_t> schedule;
    for (const auto& e : sequence.events) schedule.push_back(e.timeUs);
    LatenessSink sink(schedule);
    PlayToTheEnd(sequence, sink);
    Report("file playback lateness", sink.lateness);
}

void DirectSong(double seconds)
{
    const int beats = std::max(2, int(seconds * 10));
    std::vector<DirectSongEvent> song;
    for (int i = 0; i < beats; ++i) {
        song.push_back({uint32_t(i * 60000 / 600), 0x703890});
        song.push_back({uint32_t((i + 1) * 60000 / 600), 0x3890});
    }
    song.push_back({0, 0});
    std::vector<int64_t> schedule;
    for (const auto& e : song) schedule.push_back(int64_t(e.dwTime) * 1000);
    schedule.pop_back();  // the end entry is no message
    LatenessSink sink(schedule);
    PlayToTheEnd(SequenceOfDirectSong(song.data()), sink);
    Report("direct song lateness", sink.lateness);
}

// The user-interface thread's queue: wakes the waiting thread when MidiInCall posts.
class UiQueue final : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        wxEvtHandler::QueueEvent(event);
        {
            std::lock_guard lock(mutex);
            ++queued;
        }
        cv.notify_one();
    }
    std::mutex mutex;
    std::condition_variable cv;
    size_t queued = 0;
};

void InputToThrough(int messages)
{
    if (std::string(midiBackendName()) != "JACK") {
        std::printf("input to through: skipped (needs a JACK server for the output port)\n");
        return;
    }
    RtMidiIn sink(RtMidi::UNIX_JACK, "kvbench");
    sink.setCallback([](double, std::vector<unsigned char>*, void*) {});  // arrivals are not measured here
    sink.openVirtualPort("sink");
    int device = -1;
    std::string name;
    for (uint32_t i = 0; i < midiOutGetNumDevs(); ++i)
        if (midiOutGetDevName(i, name) == 0 && name == "kvbench:sink") device = int(i);
    QuilmoSetOutputDevice(device);
    if (MIDIOutDirectOpen(nullptr, 0) != 0) {
        std::printf("input to through: skipped (%s)\n", QuilmoLastError());
        return;
    }
    UiQueue ui;
    std::vector<double> latency;
    std::chrono::steady_clock::time_point sent;
    ui.Bind(EVT_MIDIINDATA, [&](MidiInDataEvent& e) {
        auto block = e.TakeBlock();
        const uint32_t m = block->dwMsg;
        MIDIOutDirectData(uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16));
        latency.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    });
    for (int i = 0; i < messages; ++i) {
        // The back end's thread: the callback as the device layer calls it.
        std::thread backEnd([&] {
            sent = std::chrono::steady_clock::now();
            MidiInCall(nullptr, MIM_DATA, reinterpret_cast<uintptr_t>(&ui), 0x643C90u ^ uint32_t(i % 2 << 20), 0);
        });
        {
            std::unique_lock lock(ui.mutex);
            ui.cv.wait(lock, [&] { return ui.queued > size_t(i); });
        }
        ui.ProcessPendingEvents();
        backEnd.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    MIDIOutDirectClose(0);
    Report("input to through (callback->out)", latency);
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    wxInitializer wx;
    std::printf("MIDI timing, %.0f s runs\n", seconds);
    FilePlayback(seconds);
    DirectSong(seconds);
    InputToThrough(2000);
    return 0;
}
