// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/rhythm_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli/soundfont_option.h"

namespace korvanel::cli {
namespace {

// Accepts a decimal number that fills the text to its end and lies in low..high, both included:
// "12x" stops at 'x' and is refused. The range is checked as long, before the cast could cut the
// value. out is untouched on failure.
bool ParseInt(const std::string& text, long low, long high, int& out)
{
    // For an empty text strtol gives 0 with end at the terminator, so "--pitch1=" would otherwise
    // pass as note 0.
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an older error would look
    // like this one's.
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
    // strtod reads "inf" and "nan" without an error, hence isfinite. Refusing negatives also keeps
    // -1 free to mean that no limit was given.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0) return false;
    out = value;
    return true;
}

// One integer option with its inclusive bounds; what completes the message "--tempo needs ...".
struct IntOption {
    const char* name;
    long low;
    long high;
    const char* what;
};

}  // namespace

const std::vector<OptionSpec>& RhythmSongOptionTable()
{
    static const std::vector<OptionSpec> table = {
        {"pattern", "N", "the pattern, 1 (march) to 5 (4/4); default 1"},
        {"tempo", "T", "beats per minute, 1 to 60000; default 120"},
        {"ch1", "C", "the channel of the first beat, 1 to 16; default 1"},
        {"ch2", "C", "the channel of the other beats, 1 to 16; default 1"},
        {"pitch1", "P", "the note of the first beat, 0 to 127; default 56"},
        {"pitch2", "P", "the note of the other beats, 0 to 127; default 50"},
    };
    return table;
}

const std::vector<OptionSpec>& RhythmPlayOptionTable()
{
    // Built once, on the first call, from a copy of the song's table, so an option added there is
    // accepted for playing too.
    static const std::vector<OptionSpec> table = [] {
        std::vector<OptionSpec> all = RhythmSongOptionTable();
        all.push_back({"out", "DEVICE",
                       "the output device: a number, a port name or the start of one (see devices); default: "
                       "the one of MIDI settings"});
        all.push_back({"seconds", "S", "stop after S seconds (default: at the song's end)"});
        all.push_back(kSoundFontOption);
        return all;
    }();
    return table;
}

// Options that were not given keep what the caller's struct holds. After a failure, values parsed
// before the bad one have already been stored.
bool ParseRhythmOptions(const ParsedArgs& args, RhythmOptions& options, std::string& error)
{
    RhythmParams& p = options.params;
    // Made anew on each call because the targets point into the caller's options.
    const struct {
        IntOption option;
        int* target;
    } ints[] = {
        {{"pattern", 1, kRhythmPatternCount, "a pattern number from 1 to 5"}, &options.pattern},
        {{"tempo", 1, 60000, "a tempo from 1 to 60000 beats per minute"}, &p.tempo},
        {{"ch1", 1, 16, "a channel from 1 to 16"}, &p.ch1},
        {{"ch2", 1, 16, "a channel from 1 to 16"}, &p.ch2},
        {{"pitch1", 0, 127, "a note number from 0 to 127"}, &p.pitch1},
        {{"pitch2", 0, 127, "a note number from 0 to 127"}, &p.pitch2},
    };
    if (!args.operands.empty()) {
        error = "takes no file, not '" + args.operands[0] + "'";
        return false;
    }
    for (const auto& [name, value] : args.options) {
        if (name == "out") {
            options.outDevice = value;  // looked up once the MIDI system is asked
            continue;
        }
        if (name == "soundfont") continue;  // ApplySoundFont takes it
        if (name == "seconds") {
            if (!ParseSeconds(value, options.seconds)) {
                error = "--seconds needs a number of seconds (0 or more), not '" + value + "'";
                return false;
            }
            continue;
        }
        // A name found in no row passes without a message, so a new integer option needs a row
        // here as well as in the option table.
        for (const auto& entry : ints) {
            if (name != entry.option.name) continue;
            if (!ParseInt(value, entry.option.low, entry.option.high, *entry.target)) {
                error = "--" + name + " needs " + entry.option.what + ", not '" + value + "'";
                return false;
            }
        }
    }
    // Done after the loop, since --pattern may stand anywhere among the options. Patterns count
    // from 1 and the array from 0: pattern 5 reads element 4.
    p.beatsPerBar = kRhythmPatternBeats[options.pattern - 1];
    return true;
}

}  // namespace korvanel::cli
