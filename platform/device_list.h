// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the MIDI devices present now, as the device layer lists them.
#include <string>
#include <vector>

namespace korvanel {

// In device order (outputs: device 0, the built-in synthesizer, first); a device whose
// name cannot be read has an empty one, so positions stay device numbers.
std::vector<std::string> MidiDeviceNames(bool output);

}  // namespace korvanel
