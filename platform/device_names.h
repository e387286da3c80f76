// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a device by its name in a device list: the device choice (device_choice.h)
// and the command line's --in/--out. Plain C++ (no MIDI library, no wx).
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

// A device given on the command line: a number below names.size(), or a name, or the
// unique start of one (stable names compared too). Returns the position, or -1 with a
// plain message in error that lists the candidates.
int ResolveArgument(const std::string& argument, const std::vector<std::string>& names, std::string& error);

}  // namespace korvanel::midi
