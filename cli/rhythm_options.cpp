#include "cli/rhythm_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace korvanel::cli {
namespace {

bool ParseInt(const std::string& text, long low, long high, int& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSeconds(const std::string& text, double& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0) return false;
    out = value;
    return true;
}

struct IntOption {
    const char* name;
    long low;
    long high;
    const char* what;
};

}  // namespace

bool ParseRhythmOptions(const std::vector<std::string>& args, bool allowPlayback,
                        RhythmOptions& options, std::string& error)
{
    RhythmParams& p = options.params;
    const struct {
        IntOption option;
        int* target;
    } ints[] = {
        {{"--pattern", 1, kRhythmPatternCount, "a pattern number from 1 to 5"}, &options.pattern},
        {{"--tempo", 1, 60000, "a tempo from 1 to 60000 beats per minute"}, &p.tempo},
        {{"--ch1", 1, 16, "a channel from 1 to 16"}, &p.ch1},
        {{"--ch2", 1, 16, "a channel from 1 to 16"}, &p.ch2},
        {{"--pitch1", 0, 127, "a note number from 0 to 127"}, &p.pitch1},
        {{"--pitch2", 0, 127, "a note number from 0 to 127"}, &p.pitch2},
        {{"--out", 0, 0x7fffffff, "an output device number (0 or more)"}, &options.outDevice},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const bool playbackOnly = name == "--seconds" || name == "--out";
        bool known = playbackOnly && allowPlayback;
        for (const auto& entry : ints) known = known || (name == entry.option.name && !playbackOnly);
        if (!known) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option " + name + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (name == "--seconds") {
            if (!ParseSeconds(value, options.seconds)) {
                error = "--seconds needs a number of seconds (0 or more), not '" + value + "'";
                return false;
            }
            continue;
        }
        for (const auto& entry : ints) {
            if (name != entry.option.name) continue;
            if (!ParseInt(value, entry.option.low, entry.option.high, *entry.target)) {
                error = name + " needs " + entry.option.what + ", not '" + value + "'";
                return false;
            }
        }
    }
    p.beatsPerBar = kRhythmPatternBeats[options.pattern - 1];
    return true;
}

}  // namespace korvanel::cli
