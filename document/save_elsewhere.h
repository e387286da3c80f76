// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where bytes go that could not be written to the file asked for (a recording, which
// exists nowhere else): a new file beside it, else one in the program's data folder.
// Plain C++ and POSIX.
//
// Error policy: false with error naming every place tried; nothing is ever replaced.
#include <cstdint>
#include <span>
#include <string>

namespace korvanel {

// The program's data folder: $XDG_DATA_HOME/korvanel when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/korvanel. Empty when neither can be told.
std::string DataFolder();

// Makes folder and its missing parents (mode 0777 less the umask); false with err set
// to the errno of the step that failed.
bool MakeFolders(const std::string& folder, int& err);

// Writes bytes to a new file named after wanted, "NAME-YYYYMMDD-HHMMSS.mid" (with "-2",
// "-3" ... when that is taken), first in wanted's folder, then in DataFolder() (made
// when missing). Returns true with where set to the file written.
bool SaveElsewhere(const std::string& wanted, std::span<const uint8_t> bytes, std::string& where, std::string& error);

}  // namespace korvanel
