#pragma once
// Options of `rhythm-song` and `rhythm`: the metronome's values as the dialog's texts
// would give them, checked strictly (a script gets a plain error, never a guess).
#include <string>
#include <vector>

#include "rhythm/rhythm_song.h"

namespace korvanel::cli {

struct RhythmOptions {
    RhythmParams params;     // defaults: pattern 1, tempo 120, channels 1, notes 56 and 50
    int pattern = 1;         // 1..5
    double seconds = -1;     // --seconds; -1 = until the song's end
    int outDevice = -1;      // --out; -1 = the profile's "OutDevNum"
};

// Parses args; on a bad or unknown option writes the reason to error and returns
// false. allowPlayback admits --seconds and --out.
bool ParseRhythmOptions(const std::vector<std::string>& args, bool allowPlayback,
                        RhythmOptions& options, std::string& error);

}  // namespace korvanel::cli
