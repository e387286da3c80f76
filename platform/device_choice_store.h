// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device choice in the profile, group "Korvanel": "InDevNum" and "InDevName",
// "OutDevNum" and "OutDevName". The only reader and writer of these keys; the program
// (through its ChosenDevices) and korvanel-cli both come here. Base wx only.
#include "platform/device_choice.h"

namespace korvanel {

// Absent keys read as device 0 with no name.
DeviceChoice LoadDeviceChoice();
// Stores one side's choice and flushes the profile (a failure is told by the profile).
void StoreChosenDevice(bool output, const ChosenDevice& device);

}  // namespace korvanel
