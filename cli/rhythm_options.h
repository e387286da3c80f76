// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options of `rhythm-song` and `rhythm`: the metronome's values as the dialog's texts
// would give them, checked strictly (a script gets a plain error, never a guess).
#include <string>
#include <vector>

#include "cli/options.h"
#include "metronome/rhythm_song.h"

namespace korvanel::cli {

struct RhythmOptions {
    RhythmParams params;    // defaults: pattern 1, tempo 120, channels 1, notes 56 and 50
    int pattern = 1;        // 1..5
    double seconds = -1;    // --seconds; -1 = until the song's end
    std::string outDevice;  // --out as given (a number or a port name); empty: the MIDI settings' output
};

// The option tables: the song's options, and those with --out and --seconds for playing.
const std::vector<OptionSpec>& RhythmSongOptionTable();
const std::vector<OptionSpec>& RhythmPlayOptionTable();

// Checks the values of the parsed options; on a bad one writes the reason to error and
// returns false. No operands are taken.
bool ParseRhythmOptions(const ParsedArgs& args, RhythmOptions& options, std::string& error);

}  // namespace korvanel::cli
