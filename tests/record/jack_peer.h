#pragma once
// A test client on the JACK server: an output port that plays into the program's input
// and an input port that collects what the program sends on (through). Its ports appear
// in the program's device lists like a keyboard's and a synthesizer's would.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rtmidi/RtMidi.h>

namespace korvanel::test {

struct PeerMessage {
    std::chrono::steady_clock::time_point at;
    std::vector<uint8_t> bytes;
};

class JackPeer {
public:
    explicit JackPeer(const std::string& name)
    {
        try {
            m_out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, name + "-play");
            m_out->openVirtualPort("out");
            m_in = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, name + "-hear");
            m_in->ignoreTypes(false, false, false);
            m_in->setCallback(&JackPeer::OnMessage, this);
            m_in->openVirtualPort("in");
            m_outName = name + "-play:out";
            m_inName = name + "-hear:in";
        } catch (const RtMidiError& e) {
            m_error = e.getMessage();
            m_in.reset();
            m_out.reset();
        }
    }
    ~JackPeer()
    {
        if (m_in) m_in->cancelCallback();
    }

    bool Ok() const { return m_out && m_in; }
    const std::string& Error() const { return m_error; }
    // Port names as the device lists show them.
    const std::string& OutPortName() const { return m_outName; }
    const std::string& InPortName() const { return m_inName; }

    void Send(std::vector<uint8_t> bytes) { m_out->sendMessage(&bytes); }

    std::vector<PeerMessage> Heard()
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

private:
    // JACK's process thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* user)
    {
        auto* self = static_cast<JackPeer*>(user);
        std::lock_guard lock(self->m_mutex);
        self->m_heard.push_back({std::chrono::steady_clock::now(), {message->begin(), message->end()}});
    }

    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<RtMidiIn> m_in;
    std::string m_outName, m_inName, m_error;
    std::mutex m_mutex;
    std::vector<PeerMessage> m_heard;
};

}  // namespace korvanel::test
