// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one owner of the device choice in the program: loaded from the profile once, at
// start-up, and stored there only when the user chooses another device. Whoever opens
// a device asks it, and finds the chosen device among those present at that moment
// (FindChosen). The application holds it (ChosenDevicesHolder); the output choice is
// also handed to whoever plays (the listener: the application gives it to quilmo).
// UI thread only.
#include <functional>

#include "platform/device_choice.h"

namespace korvanel {

class ChosenDevices {
public:
    using OutputListener = std::function<void(const ChosenDevice& output)>;

    // Reads the choice from the profile; the listener hears the output.
    void Load();

    const ChosenDevice& Input() const { return m_choice.in; }
    const ChosenDevice& Output() const { return m_choice.out; }

    // A device the user chose: kept and stored at once. False, and nothing written,
    // when it is the one chosen already.
    bool ChooseInput(const ChosenDevice& device);
    bool ChooseOutput(const ChosenDevice& device);

    // Hears the output choice at every Load and change; it hears the present one now.
    void SetOutputListener(OutputListener listener);

private:
    bool Choose(bool output, const ChosenDevice& device);

    DeviceChoice m_choice;
    OutputListener m_outputListener;
};

// What the application is besides a wxApp: the owner's holder. The view finds the
// choice through it (wxTheApp).
class ChosenDevicesHolder {
public:
    virtual ChosenDevices& Devices() = 0;

protected:
    ~ChosenDevicesHolder() = default;
};

}  // namespace korvanel
