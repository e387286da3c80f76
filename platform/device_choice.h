// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MIDI devices the user chose, an input and an output, each kept as the number and
// the name the device had when it was chosen. Which device that is now is found in the
// device list of the moment of each open: others coming and going move the numbers,
// while a name stays. Plain C++ (no wx, no MIDI library).
#include <string>
#include <vector>

namespace korvanel {

struct ChosenDevice {
    int number = 0;    // the device's number when it was chosen
    std::string name;  // its name then; empty: none known (nothing chosen yet, or an old profile)
    bool operator==(const ChosenDevice&) const = default;
};

struct DeviceChoice {
    ChosenDevice in;
    ChosenDevice out;
};

// The device a choice names among the devices present now.
struct PresentDevice {
    int number = -1;       // the device to open; -1 when the chosen one is missing
    bool missing = false;  // a name is chosen and no device has it now
};

// By name when one is chosen (the same name, else the same stable name: see
// device_names.h); a chosen name that no device has is missing, never replaced by
// another device. With no name, the number when a device has it, else 0.
PresentDevice FindChosen(const ChosenDevice& chosen, const std::vector<std::string>& names);

// The plain-words refusal when the chosen input or output is not there (English, as
// korvanel-cli says it; the window words it in Japanese).
std::string MissingDeviceText(bool output, const std::string& name);

}  // namespace korvanel
