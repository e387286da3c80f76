// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundfont_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "platform/synth.h"

namespace korvanel {

// Takes the first source that gives a non-empty path and keeps its origin beside it, so that
// CheckSoundFont can name both in its error. Choosing never looks at the disk: a path that does
// not exist still wins over the later sources, and the check then reports it.
SoundFontChoice ChooseSoundFont(const std::string& commandLine)
{
    if (!commandLine.empty()) return {commandLine, "--soundfont"};
    if (const char* env = std::getenv("KORVANEL_SOUNDFONT"); env && *env) return {env, "KORVANEL_SOUNDFONT"};
    const std::string setting = ProfileReadString("Korvanel", "SoundFont", "");
    if (!setting.empty()) return {setting, "the setting SoundFont"};
    return {kSoundFontPath, "the default"};
}

bool CheckSoundFont(const SoundFontChoice& choice, std::string& error)
{
    struct stat st;
    const std::string what = "The SoundFont " + choice.path + " (from " + choice.from + ")";
    if (::stat(choice.path.c_str(), &st) != 0) {
        error = what +
                (errno == ENOENT ? " does not exist." : " cannot be read: " + std::string(std::strerror(errno)) + ".");
        return false;
    }
    // stat follows links, so a link to a regular file passes; a directory stops here, since access
    // alone would accept a readable one.
    if (!S_ISREG(st.st_mode)) {
        error = what + " is not a file.";
        return false;
    }
    if (::access(choice.path.c_str(), R_OK) != 0) {
        error = what + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

}  // namespace korvanel
