// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small interface each MIDI back end implements (midi_backend_alsa.cpp over RtMidi,
// midi_backend_jack.cpp over libjack): listing ports, opening one for output or input.
// midi_out.cpp and midi_in.cpp build the device functions of platform/midi.h on it.
//
// Error policy: opens return nullptr with the code in `code` and the reason in the
// layer's error detail; nothing throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi.h"
#include "platform/steady_clock.h"

namespace korvanel::midi {

// An open output port. Calls come from any thread, several at once: each port orders
// its own sends, and holds no lock while it waits (for room in a queue), so a port that
// cannot take messages holds up nothing but its own senders.
class OutPort {
public:
    virtual ~OutPort() = default;  // what was sent has left before it returns
    // Sends data at once (dueUs 0) or, when the back end can, at dueUs on ClockUs();
    // one that cannot sends at once.
    virtual MMRESULT Send(const uint8_t* data, size_t size, int64_t dueUs) = 0;
    // How long before their time timed messages should be handed over (0: at their time).
    virtual int64_t LeadUs() const { return 0; }
    // The clock timed messages are due on (microseconds): the monotonic clock by default.
    virtual int64_t ClockUs() { return SteadyClockUs(); }
    // Drops the timed messages not yet sent; returns the ClockUs() time before which
    // every timed message was sent (those due at or after it were dropped).
    virtual int64_t DropPending() { return ClockUs(); }
    // Why the port can no longer be used (it or the server went away); empty while it can.
    virtual std::string Lost() { return {}; }
};

// Called on the back end's thread for each message read: its bytes and when it arrived
// on the monotonic clock (nanoseconds). data is null once when the device is lost.
using InDeliver = void (*)(void* user, const uint8_t* data, size_t size, int64_t steadyNs);

// An open input port; delivers until it is destroyed (the destructor returns once no
// delivery is under way).
class InPort {
public:
    virtual ~InPort() = default;
    virtual std::string Lost() { return {}; }
    // Messages lost on their way in so far (the system was too busy to take them), on a
    // count that only grows; any thread.
    virtual uint64_t Dropped() { return 0; }
};

namespace alsa {
std::vector<std::string> Ports(bool destinations);
std::unique_ptr<OutPort> OpenOut(const std::string& name, MMRESULT& code);
std::unique_ptr<InPort> OpenIn(const std::string& name, InDeliver deliver, void* user, MMRESULT& code);
}  // namespace alsa

namespace jackmidi {
std::vector<std::string> Ports(bool destinations);
std::unique_ptr<OutPort> OpenOut(const std::string& name, MMRESULT& code);
std::unique_ptr<InPort> OpenIn(const std::string& name, InDeliver deliver, void* user, MMRESULT& code);
}  // namespace jackmidi

}  // namespace korvanel::midi
