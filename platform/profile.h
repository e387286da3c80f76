#pragma once
// The application's profile: one wxFileConfig in the XDG layout
// ($XDG_CONFIG_HOME/korvanel.conf, else ~/.config/korvanel.conf), shared by the
// program, korvanel-cli and the libraries. Groups are the sections ("Korvanel").
// Base wx only: usable without a display.
#include <string>

class wxConfigBase;

namespace korvanel {

// Opens the profile on first use (creating its folder) as wxConfig's global object.
// Every module of the process shares that one object.
wxConfigBase& Profile();

long ProfileReadInt(const std::string& section, const std::string& key, long fallback);
std::string ProfileReadString(const std::string& section, const std::string& key,
                              const std::string& fallback);
// Write failures are ignored: a setting that cannot be stored keeps its old value.
void ProfileWriteInt(const std::string& section, const std::string& key, long value);
void ProfileWriteString(const std::string& section, const std::string& key, const std::string& value);
// Writes pending changes to disk now.
void ProfileFlush();

}  // namespace korvanel
