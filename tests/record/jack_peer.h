#pragma once
// A test client on the JACK server: an output port that plays into the program's input
// and an input port that collects what the program sends on (through). Its ports appear
// in the program's device lists like a keyboard's and a synthesizer's would.
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <jack/jack.h>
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
            m_probe = jack_client_open((name + "-probe").c_str(), JackNoStartServer, nullptr);
            if (!m_probe) {
                m_error = "cannot open a JACK client";
            } else {
                jack_set_xrun_callback(m_probe, &JackPeer::OnXrun, this);
                jack_activate(m_probe);
            }
        } catch (const RtMidiError& e) {
            m_error = e.getMessage();
            m_in.reset();
            m_out.reset();
        }
    }
    ~JackPeer()
    {
        if (m_in) m_in->cancelCallback();
        if (m_probe) jack_client_close(m_probe);
    }

    bool Ok() const { return m_out && m_in && m_probe; }

    // The ports connected to one of ours, as JACK has them now.
    std::vector<std::string> ConnectionsOf(const std::string& port) const
    {
        std::vector<std::string> names;
        jack_port_t* p = jack_port_by_name(m_probe, port.c_str());
        if (!p) return names;
        if (const char** connected = jack_port_get_all_connections(m_probe, p)) {
            for (const char** c = connected; *c; ++c) names.emplace_back(*c);
            jack_free(connected);
        }
        return names;
    }
    // True when exactly one port of the program's clients ("Korvanel..." ) is connected
    // to port, and nothing else.
    bool OnlyProgramConnected(const std::string& port) const
    {
        const auto names = ConnectionsOf(port);
        return names.size() == 1 && names[0].rfind("Korvanel", 0) == 0;
    }
    const std::string& Error() const { return m_error; }
    // Port names as the device lists show them.
    const std::string& OutPortName() const { return m_outName; }
    const std::string& InPortName() const { return m_inName; }

    void Send(std::vector<uint8_t> bytes) { m_out->sendMessage(&bytes); }

    // Hands every message heard to sink (on JACK's thread) instead of keeping it: for
    // long runs whose memory is measured. Set before anything arrives.
    void SetSink(std::function<void(const std::vector<unsigned char>&)> sink) { m_sink = std::move(sink); }

    // Cycles the server dropped because a client was late, since this peer started.
    int Xruns() const { return m_xruns.load(); }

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
        if (self->m_sink) return self->m_sink(*message);
        self->m_heard.push_back({std::chrono::steady_clock::now(), {message->begin(), message->end()}});
    }

    // JACK's notification thread.
    static int OnXrun(void* user)
    {
        static_cast<JackPeer*>(user)->m_xruns.fetch_add(1);
        return 0;
    }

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
