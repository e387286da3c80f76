// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test client on the JACK server: an output port that plays into the program's input
// and an input port that collects what the program sends on (through). Its ports appear
// in the program's device lists like a keyboard's and a synthesizer's would.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

namespace korvanel::test {

struct PeerMessage {
    std::chrono::steady_clock::time_point at;
    std::vector<uint8_t> bytes;
};

class JackPeer {
public:
    // name: the start of the client names (unique per test process).
    explicit JackPeer(const std::string& name);
    ~JackPeer();
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    bool Ok() const { return m_out && m_in && m_probe; }
    const std::string& Error() const { return m_error; }

    // The ports connected to one of ours, as JACK has them now.
    std::vector<std::string> ConnectionsOf(const std::string& port) const;
    // True when exactly one port of the program's clients ("Korvanel...") is connected
    // to port, and nothing else.
    bool OnlyProgramConnected(const std::string& port) const;

    // Port names as the device lists show them.
    const std::string& OutPortName() const { return m_outName; }
    const std::string& InPortName() const { return m_inName; }

    void Send(std::vector<uint8_t> bytes);

    // Hands every message heard to sink (on JACK's thread) instead of keeping it: for
    // long runs whose memory is measured. Set before anything arrives.
    void SetSink(std::function<void(const std::vector<unsigned char>&)> sink) { m_sink = std::move(sink); }

    // Cycles the server dropped because a client was late, since this peer started.
    int Xruns() const { return m_xruns.load(); }

    std::vector<PeerMessage> Heard();

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* user);  // JACK's process thread
    static int OnXrun(void* user);                                                   // JACK's notification thread

    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<RtMidiIn> m_in;
    jack_client_t* m_probe = nullptr;  // asks the server about connections
    std::string m_outName, m_inName, m_error;
    std::mutex m_mutex;
    std::vector<PeerMessage> m_heard;
    std::function<void(const std::vector<unsigned char>&)> m_sink;
    std::atomic<int> m_xruns{0};
};

}  // namespace korvanel::test
