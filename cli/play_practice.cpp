// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/play_practice.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace korvanel::cli {
namespace {

// Points are milliseconds in 32 bits, as --start's.
constexpr double kMaxSeconds = 4'000'000.0;
constexpr unsigned long kMaxTrack = 65535;

bool Seconds(const std::string& text, uint32_t& ms)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds)
        return false;
    ms = static_cast<uint32_t>(std::llround(seconds * 1000));
    return true;
}

bool Whole(const std::string& text, unsigned long low, unsigned long high, unsigned long& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0' && value >= low && value <= high;
}

bool Tracks(const std::string& text, std::vector<bool>& flags)
{
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        unsigned long n = 0;
        if (!Whole(text.substr(from, comma - from), 1, kMaxTrack, n)) return false;
        if (flags.size() < n) flags.resize(n);
        flags[n - 1] = true;
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

bool ReadPracticeOptions(const ParsedArgs& args, MCIPractice& practice, std::string& error)
{
    if (const std::string* loop = args.Value("loop")) {
        const size_t colon = loop->find(':');
        uint32_t a = 0, b = 0;
        if (colon == std::string::npos || !Seconds(loop->substr(0, colon), a) || !Seconds(loop->substr(colon + 1), b)) {
            error = "--loop needs A:B, two numbers of seconds from 0 on";
            return false;
        }
        if (b <= a) {
            error = "--loop " + *loop + " ends where it begins or before";
            return false;
        }
        if (b - a < 10) {
            error = "--loop " + *loop + " is shorter than 0.01 seconds";
            return false;
        }
        practice.loopInMs = true;
        practice.loopStart = a;
        practice.loopEnd = b;
    }
    if (const std::string* count = args.Value("loop-count")) {
        unsigned long k = 0;
        if (!Whole(*count, 1, UINT32_MAX, k)) {
            error = "--loop-count needs a whole number of passes from 1 on";
            return false;
        }
        if (!args.Has("loop")) {
            error = "--loop-count needs --loop";
            return false;
        }
        practice.loopCount = uint32_t(k);
    }
    if (const std::string* scale = args.Value("tempo-scale")) {
        unsigned long percent = 0;
        if (!Whole(*scale, 50, 200, percent)) {
            error = "--tempo-scale needs a whole percentage from 50 to 200";
            return false;
        }
        practice.tempoPercent = uint32_t(percent);
    }
    for (const char* name : {"mute", "solo"}) {
        const std::string* list = args.Value(name);
        if (list && !Tracks(*list, name[0] == 'm' ? practice.muted : practice.soloed)) {
            error =
                std::string("--") + name + " needs track numbers from 1 on (as info numbers them), separated by commas";
            return false;
        }
    }
    return true;
}

}  // namespace korvanel::cli
