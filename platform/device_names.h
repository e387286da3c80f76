// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a device by its name in a device list: the stored choice of the profile and
// the command line's --in/--out. Plain C++ (no MIDI library, no wx).
//
// Names are as the device lists give them. JACK names ("client:port") stay the same
// while the client runs; ALSA names as RtMidi lists them end in the client and port
// numbers ("USB Keyboard:USB Keyboard MIDI 1 24:0"), which change when a device is
// plugged in again, so they are compared without that ending.
#include <string>
#include <vector>

namespace korvanel::midi {

// name without a trailing " <client>:<port>" of the ALSA sequencer.
std::string StableName(const std::string& name);

// Position of stored in names: the same name first, else the same stable name; -1.
int FindByName(const std::vector<std::string>& names, const std::string& stored);

// The device to use for a stored choice: by name when a name is stored and present;
// otherwise by number (a number no device has gives 0). missing: a stored name is not
// in the list, so number is a stand-in for this run only.
struct StoredChoice {
    int number = 0;
    bool missing = false;
};
StoredChoice ResolveStored(long number, const std::string& name, const std::vector<std::string>& names);

// A device given on the command line: a number below names.size(), or a name, or the
// unique start of one (stable names compared too). Returns the position, or -1 with a
// plain message in error that lists the candidates.
int ResolveArgument(const std::string& argument, const std::vector<std::string>& names, std::string& error);

}  // namespace korvanel::midi
