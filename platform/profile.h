// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's profile: one wxFileConfig in the XDG layout
// ($XDG_CONFIG_HOME/korvanel.conf, else ~/.config/korvanel.conf), shared by the
// program, korvanel-cli and the libraries. Groups are the sections ("Korvanel").
// Base wx only: usable without a display.
#include <string>

class wxConfigBase;

namespace korvanel {

// Opens the profile on first use as wxConfig's global object; every module of the
// process shares that one object. A damaged file is read as far as it makes sense:
// the lines left out are named once through ShowError; a file that exists but cannot
// be read is told once and never written over.
wxConfigBase& Profile();

long ProfileReadInt(const std::string& section, const std::string& key, long fallback);
std::string ProfileReadString(const std::string& section, const std::string& key, const std::string& fallback);
// Writes go to memory; Flush (this one or the object's) stores them in the file, its
// folder made when missing. The first failure to store is told once through
// ShowError, with the reason and the path; the values stay in memory and a later
// flush tries again.
void ProfileWriteInt(const std::string& section, const std::string& key, long value);
void ProfileWriteString(const std::string& section, const std::string& key, const std::string& value);
// Writes pending changes to disk now; false when they could not be stored.
bool ProfileFlush();
// Stores what is pending and ends the profile, while the program can still show a
// failure (the window program calls it as it exits); a later use opens it again.
void CloseProfile();

}  // namespace korvanel
