// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window program checks and sets in its environment before the toolkit
// starts. Plain C++; main() only.
#include <string>

namespace korvanel::app {

// True when an X display (DISPLAY) can be opened, or a Wayland one is named.
bool GraphicalDisplayAvailable();
// Closes the check's connection to the X display, once the toolkit has its own.
void ReleaseDisplayProbe();
// The one line printed when there is none.
std::string NoDisplayText();

// File names are bytes, and the toolkit converts them with a character set it takes
// from the environment at load time: with LANG unset or a non-UTF-8 locale, a
// Japanese name cannot be opened. Such a locale gets UTF-8 for its character type (the
// other categories stay) and the program starts again with it (argv unchanged);
// returns only when nothing needed changing or the restart failed.
void RestartWithUtf8CharacterType(char** argv);

}  // namespace korvanel::app
