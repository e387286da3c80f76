// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/chosen_devices.h"

#include <utility>

#include "platform/device_choice_store.h"

namespace korvanel {

// Keeps the choice in memory and in step with the profile and the one output listener. Load fills
// it without writing; a choice that differs is kept, stored and, for an output, announced.
void ChosenDevices::Load()
{
    m_choice = LoadDeviceChoice();
    if (m_outputListener) m_outputListener(m_choice.out);
}

bool ChosenDevices::ChooseInput(const ChosenDevice& device)
{
    return Choose(false, device);
}

bool ChosenDevices::ChooseOutput(const ChosenDevice& device)
{
    return Choose(true, device);
}

bool ChosenDevices::Choose(bool output, const ChosenDevice& device)
{
    ChosenDevice& held = output ? m_choice.out : m_choice.in;
    // Number and name are both compared, so the same name at a new number is stored again.
    if (held == device) return false;
    held = device;
    StoreChosenDevice(output, held);
    if (output && m_outputListener) m_outputListener(held);
    return true;
}

void ChosenDevices::SetOutputListener(OutputListener listener)
{
    m_outputListener = std::move(listener);
    if (m_outputListener) m_outputListener(m_choice.out);
}

}  // namespace korvanel
