// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/device_option.h"

#include "platform/device_names.h"
#include "platform/midi.h"
#include "platform/stored_device.h"

namespace korvanel::cli {

// Matches the value against the port names present at the time of the call. A failure is prefixed
// with the option, as in "--out: ", and gains the MIDI layer's detail only when no devices exist.
int ResolveDeviceOption(const std::string& option, const std::string& value, bool output, std::string& error)
{
    std::string why;
    const int device = midi::ResolveArgument(value, MidiDeviceNames(output), why);
    if (device < 0) {
        error = "--" + option + ": " + why;
        const std::string detail = midiLastErrorDetail();
        if (!detail.empty() && why.find("there are none") != std::string::npos) error += " " + detail;
    }
    return device;
}

}  // namespace korvanel::cli
