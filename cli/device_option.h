// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --in and --out: a device number, a port name, or the unique start of one (as the
// device lists name them; see korvanel-cli devices).
#include <string>

namespace korvanel::cli {

// The device that value names among the inputs or outputs now; -1 with a plain
// message (the candidates listed) in error.
// With name, the device's name in the list it was found in.
int ResolveDeviceOption(const std::string& option, const std::string& value, bool output, std::string& error,
                        std::string* name = nullptr);

// Sets the output --out named (device, found under name) over the settings' choice.
void UseOutputOption(int device, const std::string& name);

// Hands quilmo the output chosen in the MIDI settings (quilmo reads no settings); an
// --out given is set over it with UseOutputOption.
void UseChosenOutput();

// The input chosen in the MIDI settings, found among the inputs now. -1 when it is not
// there, with its name in missing.
int ChosenInput(std::string& missing);

}  // namespace korvanel::cli
