// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MIDI devices chosen in the profile, group "Korvanel": "InDevNum"/"InDevName" and
// "OutDevNum"/"OutDevName". The name, when stored, wins over the number; a stored name
// that no device has now leaves the choice as it is (missing) and the number's rule
// picks a device for this run only. Base wx only (the profile) and the device lists.
#include <string>
#include <vector>

namespace korvanel {

// The names of the device lists now, in device order (outputs: device 0 first).
std::vector<std::string> MidiDeviceNames(bool output);

// The name of device number now; empty for -1 or a number no device has.
std::string MidiDeviceName(bool output, int number);

struct StoredDevice {
    int number = 0;      // the device to use now
    std::string name;    // the stored name; when none is stored, that of the device used
    bool missing = false;   // the stored name is not in the list now
    bool fallback = false;  // number is a stand-in (missing name, or a number no device has)
};

// Reads the stored choice and finds it in the lists as they are now.
StoredDevice ReadStoredDevice(bool output);
// Stores number and, beside it, name (that of the device when it was chosen).
void WriteStoredDevice(bool output, int number, const std::string& name);

}  // namespace korvanel
