// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/device_option.h"

#include <vector>

#include "interfaces/quilmo.h"
#include "platform/device_choice_store.h"
#include "platform/device_list.h"
#include "platform/device_names.h"
#include "platform/midi.h"

namespace korvanel::cli {

int ResolveDeviceOption(const std::string& option, const std::string& value, bool output, std::string& error,
                        std::string* name)
{
    std::string why;
    const std::vector<std::string> names = MidiDeviceNames(output);
    const int device = midi::ResolveArgument(value, names, why);
    if (device < 0) {
        error = "--" + option + ": " + why;
        const std::string detail = midiLastErrorDetail();
        if (!detail.empty() && why.find("there are none") != std::string::npos) error += " " + detail;
    } else if (name) {
        *name = names[size_t(device)];
    }
    return device;
}

void UseOutputOption(int device, const std::string& name)
{
    // Handed over by name, as the settings' choice is: the output is found under that
    // name when it opens, however other ports came and went since --out was read.
    QuilmoSetOutputChoice(device, name.c_str());
    QuilmoSetOutputDevice(-1);
}

void UseChosenOutput()
{
    const ChosenDevice output = LoadDeviceChoice().out;
    QuilmoSetOutputChoice(output.number, output.name.c_str());
}

int ChosenInput(std::string& missing)
{
    const ChosenDevice input = LoadDeviceChoice().in;
    const PresentDevice present = FindChosen(input, MidiDeviceNames(false));
    if (present.missing) missing = input.name;
    return present.number;
}

}  // namespace korvanel::cli
