// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test client on the JACK server: one MIDI input port that records every message
// with the time it arrived. Its port shows up among Korvanel's output devices.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

namespace midi_test {

struct Received {
    std::chrono::steady_clock::time_point at;
    std::vector<uint8_t> bytes;
};

class JackReceiver {
public:
    // client: the JACK client name (unique per test process).
    explicit JackReceiver(const std::string& client);
    ~JackReceiver();

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // The full port name others see, "client:in".
    std::string PortName() const { return m_client + ":in"; }

    std::vector<Received> Take();  // what arrived since the last Take
    // Waits until at least count messages arrived, or timeout; returns all so far.
    std::vector<Received> WaitFor(size_t count, std::chrono::milliseconds timeout);

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* self);

    std::string m_client;
    std::string m_error;
    std::unique_ptr<RtMidiIn> m_in;
    std::mutex m_mutex;  // the callback runs on JACK's thread
    std::vector<Received> m_received;
};

// Note-ons with a velocity, in arrival order.
std::vector<Received> NoteOns(const std::vector<Received>& all);

// The Korvanel output device number of a port name (-1 if not listed).
int OutputDeviceOf(const std::string& portName);

}  // namespace midi_test
