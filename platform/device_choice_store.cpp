// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_choice_store.h"

#include <climits>

#include "platform/profile.h"

namespace korvanel {
namespace {

// Keeps each side of the choice under a number key and a name key of one profile group, the output
// flag picking the pair for reading and storing alike. Storing one side leaves the other's keys
// alone.
constexpr const char* kSection = "Korvanel";

const char* NumberKey(bool output)
{
    return output ? "OutDevNum" : "InDevNum";
}
const char* NameKey(bool output)
{
    return output ? "OutDevName" : "InDevName";
}

ChosenDevice Load(bool output)
{
    ChosenDevice device;
    const long number = ProfileReadInt(kSection, NumberKey(output), 0);
    // A number no int holds names no device; -1 says as much.
    device.number = number < INT_MIN || number > INT_MAX ? -1 : static_cast<int>(number);
    // With no name, a number of -1 makes FindChosen take device 0.
    device.name = ProfileReadString(kSection, NameKey(output), "");
    return device;
}

}  // namespace

DeviceChoice LoadDeviceChoice()
{
    // The order follows DeviceChoice, in before out; both have the same type, so a swap would
    // compile unnoticed.
    return {Load(false), Load(true)};
}

void StoreChosenDevice(bool output, const ChosenDevice& device)
{
    ProfileWriteInt(kSection, NumberKey(output), device.number);
    ProfileWriteString(kSection, NameKey(output), device.name);
    ProfileFlush();
}

}  // namespace korvanel
