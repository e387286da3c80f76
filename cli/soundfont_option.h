// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --soundfont FILE of the commands that can sound through the built-in synthesizer.
#include "cli/options.h"

namespace korvanel::cli {

inline const OptionSpec kSoundFontOption = {
    "soundfont", "FILE", "the built-in synthesizer's SoundFont (default: KORVANEL_SOUNDFONT, the setting, TimGM6mb)"};

// Hands the chosen SoundFont to the MIDI library. False (with a message on standard
// error) when --soundfont names a file that is missing or cannot be read.
bool ApplySoundFont(const ParsedArgs& args, const char* command);

}  // namespace korvanel::cli
