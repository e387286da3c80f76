// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_choice.h"

#include "platform/device_names.h"

namespace korvanel {

// Matches a kept choice against the present device names and words the refusal when that fails. A
// chosen name alone decides; the number counts only without one.
PresentDevice FindChosen(const ChosenDevice& chosen, const std::vector<std::string>& names)
{
    PresentDevice present;
    if (!chosen.name.empty()) {
        present.number = midi::FindByName(names, chosen.name);
        present.missing = present.number < 0;
        return present;
    }
    // Number 5 with three names falls back to 0. An empty list gives 0 as well, with missing still
    // false.
    const bool held = chosen.number >= 0 && static_cast<size_t>(chosen.number) < names.size();
    present.number = held ? chosen.number : 0;
    return present;
}

std::string MissingDeviceText(bool output, const std::string& name)
{
    const std::string kind = output ? "output" : "input";
    return "The MIDI " + kind + " \"" + name +
           "\" chosen in the MIDI settings is not there (unplugged, or its program has ended). "
           "Start it again or choose another " +
           kind + " in the MIDI settings.";
}

}  // namespace korvanel
