// SPDX-License-Identifier: GPL-3.0-or-later
// The song of the built-in synthesizer's onset benchmark (synth_onset_bench.py), and a
// player of it that hands each message to output device 0 the device's lead ahead of its
// time, due on the device's own clock (midiOutClockUs), as the scheduler does.
//
//   synth_onset_driver write FILE   the song as a Standard MIDI File
//   synth_onset_driver times        each note-on's time in the song, in microseconds
//   synth_onset_driver play         opens device 0, prints "ready", waits for a line on
//                                   standard input, plays the song, prints "done"
//
// The song: 240 woodblock notes (channel 10) 60 to 430 ms apart, unevenly, each silenced
// 20 ticks on (all sound off) so the next starts out of quiet; the tempo changes every
// 40 notes. The first note comes a second in.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi.h"

namespace {

constexpr int kNotes = 240;
constexpr uint32_t kDivision = 480;
constexpr uint32_t kTempos[] = {500000, 416667, 600000, 352941, 545455, 461538};

struct Event {
    uint32_t tick;
    int64_t us;
    std::vector<uint8_t> bytes;  // a channel message, or a tempo meta event (FF 51 03 ...)
};

std::vector<Event> Song()
{
    std::vector<Event> events;
    uint32_t tick = 0;
    int64_t us = 0;
    uint32_t tempo = kTempos[0];
    auto at = [&](uint32_t t) {
        us += int64_t{t - tick} * tempo / kDivision;
        tick = t;
    };
    auto setTempo = [&](uint32_t t, uint32_t value) {
        at(t);
        events.push_back({t, us, {0xFF, 0x51, 0x03, uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)}});
        tempo = value;
    };
    setTempo(0, kTempos[0]);
    uint32_t onTick = 960;
    for (int i = 0; i < kNotes; ++i) {
        if (i > 0 && i % 40 == 0) setTempo(onTick - 7, kTempos[(i / 40) % 6]);
        at(onTick);
        events.push_back({onTick, us, {0x99, 76, 110}});
        // Note off and all sound off: what is left (the preset's own reverb) is quiet.
        at(onTick + 20);
        events.push_back({onTick + 20, us, {0x89, 76, 0}});
        events.push_back({onTick + 20, us, {0xB9, 120, 0}});
        // 82 to 346 ticks (60 to 430 ms), in no regular order.
        onTick += 82 + uint32_t(i * 97 + i * i * 13) % 265;
    }
    return events;
}

void Vlq(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) out.push_back(tmp[--n]);
}

int Write(const char* path)
{
    std::vector<uint8_t> track;
    uint32_t last = 0;
    for (const Event& e : Song()) {
        Vlq(track, e.tick - last);
        last = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    Vlq(track, kDivision);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(kDivision >> 8), uint8_t(kDivision),
                              'M', 'T', 'r', 'k'};
    for (int s = 24; s >= 0; s -= 8) file.push_back(uint8_t(track.size() >> s));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    return 0;
}

// Sleeps until the device's clock reads at least atUs.
void WaitFor(HMIDIOUT out, int64_t atUs)
{
    for (int64_t now; (now = midiOutClockUs(out)) < atUs;)
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(atUs - now, 2000)));
}

int Play()
{
    HMIDIOUT out = nullptr;
    if (MMRESULT r = midiOutOpen(&out, 0)) {
        std::fprintf(stderr, "cannot open the built-in synthesizer (%u): %s\n", r, midiLastErrorDetail().c_str());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    const int64_t lead = midiOutGetLeadTime(out);
    const int64_t start = midiOutClockUs(out) + lead + 100'000;
    int64_t end = 0;
    for (const Event& e : Song()) {
        if (e.bytes[0] == 0xFF) continue;
        WaitFor(out, start + e.us - lead);
        const uint32_t msg = e.bytes[0] | uint32_t{e.bytes[1]} << 8 | uint32_t{e.bytes[2]} << 16;
        if (MMRESULT r = midiOutShortMsgAt(out, msg, start + e.us)) {
            std::fprintf(stderr, "send failed (%u): %s\n", r, midiLastErrorDetail().c_str());
            return 2;
        }
        end = e.us;
    }
    WaitFor(out, start + end + 500'000);
    midiOutClose(out);
    std::printf("done lead %lld us\n", static_cast<long long>(lead));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "write")) return Write(argv[2]);
    if (argc == 2 && !std::strcmp(argv[1], "play")) return Play();
    if (argc == 2 && !std::strcmp(argv[1], "times")) {
        for (const Event& e : Song())
            if ((e.bytes[0] & 0xF0) == 0x90) std::printf("%lld\n", static_cast<long long>(e.us));
        return 0;
    }
    std::fprintf(stderr, "usage: synth_onset_driver write FILE | times | play\n");
    return 2;
}
