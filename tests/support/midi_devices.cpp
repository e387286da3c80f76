// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/midi_devices.h"

#include <thread>

#include "platform/midi.h"

namespace korvanel::test {

// Turns port names into device numbers by walking the current lists, and lets a test wait for a
// pair of ports. A name must match in full, and the lowest number wins when devices share one.
int FindInput(const std::string& name)
{
    for (uint32_t i = 0; i < midiInGetNumDevs(); ++i) {
        std::string n;
        if (midiInGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    }
    return -1;
}

int FindOutput(const std::string& name)
{
    for (uint32_t i = 0; i < midiOutGetNumDevs(); ++i) {
        std::string n;
        if (midiOutGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    }
    return -1;
}

bool WaitForDevices(const std::string& input, const std::string& output, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Both lists are searched before the deadline is checked, so ports already there succeed even
    // with a zero timeout.
    while (FindInput(input) < 0 || FindOutput(output) < 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace korvanel::test
