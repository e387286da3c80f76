// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which SoundFont the built-in synthesizer loads: the command line's (korvanel-cli
// --soundfont), else $KORVANEL_SOUNDFONT, else the profile's "SoundFont" setting in
// [Korvanel], else TimGM6mb. Base wx only (the profile).
#include <string>

namespace korvanel {

struct SoundFontChoice {
    std::string path;
    std::string from;  // "--soundfont", "KORVANEL_SOUNDFONT", "the setting SoundFont" or "the default"
};

SoundFontChoice ChooseSoundFont(const std::string& commandLine);

// False with a sentence in error when the chosen file is missing, not a file or cannot
// be read.
bool CheckSoundFont(const SoundFontChoice& choice, std::string& error);

}  // namespace korvanel
