// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_list.h"

#include "platform/midi.h"

namespace korvanel {

// Takes the device count once, then asks for each name by id; a failed lookup still adds an entry,
// so the name at index 3 belongs to device 3.
std::vector<std::string> MidiDeviceNames(bool output)
{
    std::vector<std::string> names;
    const uint32_t count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        std::string name;
        if ((output ? midiOutGetDevName(id, name) : midiInGetDevName(id, name)) != MMSYSERR_NOERROR) name.clear();
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace korvanel
