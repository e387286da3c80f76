// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Devices that go away on the ALSA sequencer. RtMidi does not say so, so a client of our
// own ("Korvanel", with a port "announce" that only the sequencer's announce port is
// connected to) reads the sequencer's announcements on a thread of its own, made at the
// first device watched, and calls the watch of each device that went.
#include <functional>
#include <memory>
#include <string>

#include "platform/alsa_port_watch.h"

namespace korvanel::midi::alsa {

class Announcer;

class DeviceWatch {
public:
    DeviceWatch(std::shared_ptr<Announcer> announcer, uint64_t id) : m_announcer(std::move(announcer)), m_id(id) {}
    // Once it returns, its call is not under way and never comes. Never call it from
    // that call.
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

private:
    std::shared_ptr<Announcer> m_announcer;
    uint64_t m_id;
};

struct WatchResult {
    std::unique_ptr<DeviceWatch> watch;
    bool gone = false;  // the device had gone already
    std::string why;    // why there is no watch when it has not gone
};

// Watches the device at address: gone is called once, on the announcer's thread, when
// it goes away (its port or its whole client).
WatchResult WatchDevice(SeqAddress address, std::function<void()> gone);

}  // namespace korvanel::midi::alsa
