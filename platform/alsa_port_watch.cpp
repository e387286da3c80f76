// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa_port_watch.h"

#include <algorithm>
#include <charconv>

namespace korvanel::midi {
namespace {

// A sequencer number as ALSA gives them: 0 to 255, decimal digits only.
std::optional<int> Number(std::string_view digits)
{
    // At most three characters go to from_chars, so value cannot overflow. The check on end
    // refuses a number with something after it: "24x" stops at the x.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 255) return std::nullopt;
    return value;
}

}  // namespace

std::optional<SeqAddress> AddressInPortName(const std::string& name)
{
    // The last space is the one that counts, as client and port names may hold spaces themselves:
    // "USB Keyboard:USB Keyboard MIDI 1 24:0" leaves the tail "24:0", which gives {24, 0}.
    const size_t space = name.rfind(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string_view tail = std::string_view(name).substr(space + 1);
    const size_t colon = tail.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto client = Number(tail.substr(0, colon));
    // A second colon stays in this part and makes Number refuse it, so "1:2:3" is no address.
    const auto port = Number(tail.substr(colon + 1));
    if (!client || !port) return std::nullopt;
    return SeqAddress{*client, *port};
}

void PortWatch::Add(uint64_t id, SeqAddress address)
{
    m_watched.push_back({id, address});
}

void PortWatch::Remove(uint64_t id)
{
    // An id that Ended has already taken out matches nothing here, so removing it again does no
    // harm.
    std::erase_if(m_watched, [id](const Watched& w) { return w.id == id; });
}

std::vector<uint64_t> PortWatch::Ended(const Announcement& announcement)
{
    auto ends = [&announcement](const Watched& w) {
        switch (announcement.kind) {
        case Announcement::PortExit: return w.address == announcement.address;
        // When client 24 exits, 24:0 and 24:1 both end.
        case Announcement::ClientExit: return w.address.client == announcement.address.client;
        case Announcement::Other: break;
        }
        return false;
    };
    // The ids are copied out before the erase, which drops the entries that hold them.
    std::vector<uint64_t> ended;
    for (const Watched& w : m_watched)
        if (ends(w)) ended.push_back(w.id);
    std::erase_if(m_watched, ends);
    return ended;
}

}  // namespace korvanel::midi
