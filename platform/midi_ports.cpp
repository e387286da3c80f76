// SPDX-License-Identifier: GPL-3.0-or-later
// The system's MIDI ports as the device lists show them, from the back end in use.
#include <cctype>

#include "platform/midi_backend.h"
#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

std::vector<PortEntry> List(bool destinations)
{
    std::vector<std::string> names;
    switch (CurrentBackend()) {
    case Backend::Alsa: names = alsa::Ports(destinations); break;
    case Backend::Jack: names = jackmidi::Ports(destinations); break;
    case Backend::None: SetErrorDetail(NoBackendReason()); break;  // why the lists are empty
    }
    std::vector<PortEntry> ports;
    for (std::string& name : names) ports.push_back({std::move(name)});
    return ports;
}

}  // namespace
bool IsOwnPort(const std::string& name)
{
    const std::string client = name.substr(0, name.find(':'));
    const std::string own = kClientName;
    if (client == own) return true;
    // JACK numbers further clients of the same name: "Korvanel-01".
    if (client.size() > own.size() + 1 && client.compare(0, own.size(), own) == 0 && client[own.size()] == '-') {
        for (size_t i = own.size() + 1; i < client.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(client[i]))) return false;
        return true;
    }
    return false;
}

std::vector<PortEntry> InputPorts()
{
    return List(false);
}

std::vector<PortEntry> OutputPorts()
{
    return List(true);
}

}  // namespace korvanel::midi
