// The system's MIDI ports as the device lists show them. One listing client of each
// direction is kept for the whole run (on JACK every RtMidi object is a client of the
// server, so making one per question would be slow); port lists are asked live.
#include <cctype>
#include <mutex>

#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

std::mutex g_listMutex;

template <class Port>
std::vector<PortEntry> List(std::unique_ptr<Port>& lister, std::unique_ptr<Port> (*make)())
{
    std::lock_guard lock(g_listMutex);
    if (!lister) lister = make();
    if (!lister) return {};
    std::vector<PortEntry> ports;
    try {
        const unsigned count = lister->rt->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = lister->rt->getPortName(i);
            if (!name.empty() && !IsOwnPort(name)) ports.push_back({i, std::move(name)});
        }
    } catch (const RtMidiError& e) {
        SetErrorDetail("The MIDI system could not list its ports: " + e.getMessage());
        return {};
    }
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
    static std::unique_ptr<RtIn> lister;
    return List(lister, &NewRtIn);
}

std::vector<PortEntry> OutputPorts()
{
    static std::unique_ptr<RtOut> lister;
    return List(lister, &NewRtOut);
}

int FindPort(RtMidi& rt, const std::string& name)
{
    try {
        const unsigned count = rt.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (rt.getPortName(i) == name) return static_cast<int>(i);
    } catch (const RtMidiError&) {
    }
    return -1;
}

}  // namespace korvanel::midi
