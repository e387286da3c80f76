// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stored_device.h"

#include "platform/device_names.h"
#include "platform/midi.h"
#include "platform/profile.h"

namespace korvanel {
namespace {

// Keeps one chosen MIDI device per direction in the profile and matches it against the device list
// of the moment when it is read. The output flag selects both the profile keys and the device
// calls, so the two directions stay apart.
constexpr const char* kSection = "Korvanel";

const char* NumberKey(bool output) { return output ? "OutDevNum" : "InDevNum"; }
const char* NameKey(bool output) { return output ? "OutDevName" : "InDevName"; }

}  // namespace

std::vector<std::string> MidiDeviceNames(bool output)
{
    std::vector<std::string> names;
    const uint32_t count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        std::string name;
        if (output) midiOutGetDevName(id, name);
        else midiInGetDevName(id, name);
        // Pushed even when the name is still empty, so that an index in the list stays equal to
        // the device id.
        names.push_back(std::move(name));
    }
    return names;
}

std::string MidiDeviceName(bool output, int number)
{
    std::string name;
    // Must come before the casts: -1 as uint32_t would be 4294967295.
    if (number < 0) return name;
    if (output) midiOutGetDevName(static_cast<uint32_t>(number), name);
    else midiInGetDevName(static_cast<uint32_t>(number), name);
    return name;
}

StoredDevice ReadStoredDevice(bool output)
{
    StoredDevice device;
    const long number = ProfileReadInt(kSection, NumberKey(output), 0);
    device.name = ProfileReadString(kSection, NameKey(output), "");
    const std::vector<std::string> names = MidiDeviceNames(output);
    const midi::StoredChoice choice = midi::ResolveStored(number, device.name, names);
    device.number = choice.number;
    device.missing = choice.missing;
    device.fallback = choice.missing || (device.name.empty() && number != choice.number);
    if (device.name.empty() && !device.fallback && static_cast<size_t>(device.number) < names.size())
        device.name = names[static_cast<size_t>(device.number)];  // a profile from before names were kept
    return device;
}

void WriteStoredDevice(bool output, int number, const std::string& name)
{
    ProfileWriteInt(kSection, NumberKey(output), number);
    ProfileWriteString(kSection, NameKey(output), name);
}

}  // namespace korvanel
