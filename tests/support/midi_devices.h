// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device numbers of ports by name, as the program's device lists (platform/midi.h) have
// them now. Other clients on the server move these numbers: look them up just before use.
#include <chrono>
#include <string>

namespace korvanel::test {

int FindInput(const std::string& name);   // -1 when no input device has that name
int FindOutput(const std::string& name);  // -1 when no output device has that name

// Waits until both names are in the lists (a new port takes a moment to appear).
bool WaitForDevices(const std::string& input, const std::string& output, std::chrono::milliseconds timeout);

}  // namespace korvanel::test
