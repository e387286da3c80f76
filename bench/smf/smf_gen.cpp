// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a large Standard MIDI File for the codec benchmark: format 1, 16 tracks (a
// conductor track and 15 instrument tracks), a realistic mix of notes under running
// status, controllers, pitch bend, pressure, program changes, lyrics and system
// exclusive. Deterministic for a given size and seed.
//
//   smf_gen [--ordinary] OUT.mid SIZE_MB [SEED]
//   smf_gen --one-track EVENTS OUT.mid
//
// --ordinary: running status only between channel messages (a status byte again after
// every meta or system exclusive event), the form every reader accepts.
// --one-track: format 0, one track of EVENTS small note events (three bytes each under
// running status, deltas 0, 0, 1, ...): most of them fall inside the picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/file_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

void VarLen(Bytes& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

void DWord(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

bool g_ordinary = false;

class TrackWriter {
public:
    explicit TrackWriter(std::mt19937& random) : m_random(random) {}
    Bytes body;

    void Meta(uint32_t delta, uint8_t type, const std::string& data)
    {
        VarLen(body, delta);
        body.insert(body.end(), {0xFF, type});
        VarLen(body, uint32_t(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        if (g_ordinary) m_running = 0;
    }
    void Sysex(uint32_t delta, const Bytes& data)  // data without F0, ending F7
    {
        VarLen(body, delta);
        body.push_back(0xF0);
        VarLen(body, uint32_t(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        if (g_ordinary) m_running = 0;
    }
    // A channel message, with running status when the status repeats (kept across
    // meta and sysex events, as files in the wild do, unless g_ordinary).
    void Channel(uint32_t delta, uint8_t status, uint8_t d1, int d2 = -1)
    {
        VarLen(body, delta);
        if (status != m_running) body.push_back(status);
        m_running = status;
        body.push_back(d1);
        if (d2 >= 0) body.push_back(uint8_t(d2));
    }
    uint32_t Delta()
    {
        const int r = int(m_random() % 100);
        if (r < 20) return 0;                     // chords, controller bursts
        if (r < 62) return 1 + m_random() % 127;  // one byte
        return 128 + m_random() % 2000;           // two bytes
    }

private:
    std::mt19937& m_random;
    uint8_t m_running = 0;
};

Bytes Conductor(std::mt19937& random, size_t target)
{
    TrackWriter t(random);
    t.Meta(0, 0x03, "Benchmark song");
    t.Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
    t.Meta(0, 0x59, std::string("\x00\x00", 2));
    int bar = 1;
    while (t.body.size() < target) {
        const uint32_t tempo = 400000 + random() % 300000;
        t.Meta(1920, 0x51, std::string{char(tempo >> 16), char(tempo >> 8), char(tempo)});
        if (bar % 8 == 0) t.Meta(0, 0x06, "Section " + std::to_string(bar / 8));
        ++bar;
    }
    t.Meta(0, 0x2F, "");
    return t.body;
}

Bytes Instrument(std::mt19937& random, int index, size_t target)
{
    TrackWriter t(random);
    const uint8_t ch = uint8_t(index % 16);
    t.Meta(0, 0x03, "Part " + std::to_string(index));
    if (index == 1) t.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM system on
    t.Channel(0, 0xC0 | ch, uint8_t(random() % 128));
    t.Channel(0, 0xB0 | ch, 7, 100);
    t.Channel(0, 0xB0 | ch, 10, 64);
    std::vector<uint8_t> sounding;
    while (t.body.size() < target) {
        const int r = int(random() % 1000);
        if (r < 440 || sounding.empty()) {  // note on
            const uint8_t key = uint8_t(36 + random() % 60);
            t.Channel(t.Delta(), 0x90 | ch, key, 1 + random() % 127);
            sounding.push_back(key);
        } else if (r < 880) {  // note off: a note-off message, or a note-on of velocity 0
            const size_t i = random() % sounding.size();
            if (index % 2)
                t.Channel(t.Delta(), 0x80 | ch, sounding[i], 64);
            else
                t.Channel(t.Delta(), 0x90 | ch, sounding[i], 0);
            sounding[i] = sounding.back();
            sounding.pop_back();
        } else if (r < 940) {
            t.Channel(t.Delta(), 0xB0 | ch, (random() % 2) ? 1 : 11, random() % 128);
        } else if (r < 975) {
            const uint32_t bend = random() % 16384;
            t.Channel(t.Delta(), 0xE0 | ch, bend & 0x7F, bend >> 7);
        } else if (r < 988) {
            t.Channel(t.Delta(), 0xD0 | ch, random() % 128);
        } else if (r < 991) {
            t.Channel(t.Delta(), 0xC0 | ch, random() % 128);
        } else if (r < 997) {
            t.Meta(t.Delta(), 0x05, (random() % 2) ? "la " : "lu-");
        } else {  // a GS part parameter
            t.Sysex(t.Delta(),
                    {0x41, 0x10, 0x42, 0x12, 0x40, uint8_t(0x11 + ch % 15), 0x15, uint8_t(random() % 2), 0x00, 0xF7});
        }
    }
    for (uint8_t key : sounding) t.Channel(0, 0x90 | ch, key, 0);
    t.Meta(0, 0x2F, "");
    return t.body;
}

Bytes OneTrack(std::mt19937& random, size_t events)
{
    TrackWriter t(random);
    size_t n = 0;
    while (n + 1 < events) {
        const uint8_t key = uint8_t(36 + random() % 60);
        t.Channel(n % 3 == 2 ? 1 : 0, 0x90, key, 1 + random() % 127);
        ++n;
        t.Channel(n % 3 == 2 ? 1 : 0, 0x90, key, 0);
        ++n;
    }
    t.Meta(0, 0x2F, "");
    return t.body;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: smf_gen [--ordinary] OUT.mid SIZE_MB [SEED] | smf_gen --one-track EVENTS OUT.mid\n";
    if (argc == 4 && std::string(argv[1]) == "--one-track") {
        std::mt19937 random(20240601u);
        const Bytes body = OneTrack(random, size_t(std::atoll(argv[2])));
        Bytes file = {'M', 'T', 'h', 'd'};
        DWord(file, 6);
        file.insert(file.end(), {0x00, 0x00, 0x00, 0x01, 0x01, 0xE0});  // format 0, 1 track, 480
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        DWord(file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
        std::string error;
        if (!korvanel::WriteFileAtomic(argv[3], file, error)) {
            std::fprintf(stderr, "smf_gen: %s\n", error.c_str());
            return 2;
        }
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--ordinary") {
        g_ordinary = true;
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const double megabytes = std::atof(argv[2]);
    const size_t size = size_t(megabytes * 1024 * 1024);
    std::mt19937 random(argc > 3 ? unsigned(std::atoi(argv[3])) : 20240601u);

    Bytes file = {'M', 'T', 'h', 'd'};
    DWord(file, 6);
    file.insert(file.end(), {0x00, 0x01, 0x00, 0x10, 0x01, 0xE0});  // format 1, 16 tracks, 480
    const size_t conductor = size / 200;
    const size_t perTrack = (size - conductor) / 15;
    for (int i = 0; i < 16; ++i) {
        const Bytes body = i == 0 ? Conductor(random, conductor) : Instrument(random, i, perTrack);
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        DWord(file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    }
    std::string error;
    if (!korvanel::WriteFileAtomic(argv[1], file, error)) {
        std::fprintf(stderr, "smf_gen: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
