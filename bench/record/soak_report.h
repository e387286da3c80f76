// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both recording soaks report: the message numbering they play, loss and order of
// what came back, memory samples, and the latency pairs written by latency_shim.so.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvanel::bench {

// Message i: a control change whose channel, controller and value spell i, so order
// and loss can be read back from the bytes alone (262,144 distinct messages).
inline std::vector<uint8_t> MessageFor(uint32_t i)
{
    return {uint8_t(0xB0 | ((i >> 14) & 0x0F)), uint8_t((i >> 7) & 0x7F), uint8_t(i & 0x7F)};
}

inline long SequenceOf(uint8_t status, uint8_t d1, uint8_t d2)
{
    if ((status & 0xF0) != 0xB0) return -1;
    return long(status & 0x0F) << 14 | long(d1) << 7 | d2;
}

// Counts messages out of sequence; expected runs 0..total-1.
struct SequenceCheck {
    long next = 0, lost = 0, reordered = 0, foreign = 0, count = 0;
    void Add(long seq)
    {
        ++count;
        if (seq < 0)
            ++foreign;
        else if (seq < next)
            ++reordered;
        else {
            lost += seq - next;
            next = seq + 1;
        }
    }
    void Print(const char* what, long total) const
    {
        std::printf("%s: %ld of %ld, %ld lost, %ld reordered, %ld other\n", what, count, total, lost + (total - next),
                    reordered, foreign);
    }
};

inline long RssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

inline void PrintRss(const char* what, const std::vector<long>& samples)
{
    std::printf("%s RSS every 5 s (KiB):", what);
    for (long kib : samples) std::printf(" %ld", kib);
    std::printf("\n");
}

inline void Percentiles(std::vector<double> v, const char* what)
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

// Reads the shim's pairs: callback to MIDIOutDirectData, and the time inside that call.
inline void ReportLatency(const std::string& path)
{
    std::ifstream lat(path);
    std::string line;
    std::vector<double> us, call, step;
    long mismatched = 0;
    long long prevIn = 0, prevOut = 0;
    while (std::getline(lat, line)) {
        if (line.rfind("# in ", 0) == 0) {
            long in = 0, out = 0;
            std::sscanf(line.c_str(), "# in %ld out %ld", &in, &out);
            std::printf("input callback called %ld times, MIDIOutDirectData %ld times\n", in, out);
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long long inNs = 0, outNs = 0, doneNs = 0;
        std::string inMsg, outMsg;
        fields >> inNs >> outNs >> inMsg >> outMsg >> doneNs;
        if (inMsg != outMsg) ++mismatched;
        us.push_back(double(outNs - inNs) / 1000.0);
        call.push_back(double(doneNs - outNs) / 1000.0);
        // Messages that arrived in one burst (one JACK cycle) wait for each other: the
        // gap between their outputs is the recorder's time for one message.
        if (prevIn && inNs - prevIn < 50'000) step.push_back(double(outNs - prevOut) / 1000.0);
        prevIn = inNs;
        prevOut = outNs;
    }
    Percentiles(us, "through latency inside the recorder (input callback to MIDIOutDirectData)");
    Percentiles(call, "time spent in MIDIOutDirectData");
    Percentiles(step, "time per message within a burst (output to next output)");
    if (mismatched) std::printf("latency pairs whose messages differ: %ld\n", mismatched);
}

}  // namespace korvanel::bench
