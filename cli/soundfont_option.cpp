// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/soundfont_option.h"

#include <cstdio>
#include <string>

#include "platform/midi.h"
#include "platform/soundfont_choice.h"

namespace korvanel::cli {

bool ApplySoundFont(const ParsedArgs& args, const char* command)
{
    const std::string* given = args.Value("soundfont");
    const SoundFontChoice choice = ChooseSoundFont(given ? *given : std::string());
    std::string error;
    // Only a file named by --soundfont can stop the command here; a choice made without the option
    // is passed on unchecked.
    if (given && !CheckSoundFont(choice, error)) {
        std::fprintf(stderr, "korvanel-cli %s: %s\n", command, error.c_str());
        return false;
    }
    // Reached without --soundfont too, so the library gets the default choice's path.
    midiSetSoundFont(choice.path);
    return true;
}

}  // namespace korvanel::cli
