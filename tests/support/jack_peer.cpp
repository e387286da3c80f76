// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/jack_peer.h"

#include <chrono>
#include <thread>

#include <rtmidi/RtMidi.h>

namespace korvanel::test {

JackPeer::JackPeer(const std::string& name)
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

JackPeer::~JackPeer()
{
    // The input goes first, while what its callback writes to still lives: it stops its
    // client (and so its process thread) as it goes. cancelCallback would race with the
    // process thread, which reads the callback and its argument unguarded.
    m_in.reset();
    if (m_out) {
        // RtMidi's JACK output frees its ring buffer before it stops its client, while
        // the process callback may still read it: close the port first (the callbacks
        // of later cycles leave the buffer alone) and let a cycle under way end.
        m_out->closePort();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_out.reset();
    }
    if (m_probe) jack_client_close(m_probe);
}

std::vector<std::string> JackPeer::ConnectionsOf(const std::string& port) const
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

bool JackPeer::OnlyProgramConnected(const std::string& port) const
{
    const auto names = ConnectionsOf(port);
    return names.size() == 1 && names[0].rfind("Korvanel", 0) == 0;
}

void JackPeer::Send(std::vector<uint8_t> bytes)
{
    m_out->sendMessage(&bytes);
}

std::vector<PeerMessage> JackPeer::Heard()
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

void JackPeer::OnMessage(double, std::vector<unsigned char>* message, void* user)
{
    auto* self = static_cast<JackPeer*>(user);
    std::lock_guard lock(self->m_mutex);
    if (self->m_sink) return self->m_sink(*message);
    self->m_heard.push_back({std::chrono::steady_clock::now(), {message->begin(), message->end()}});
}

int JackPeer::OnXrun(void* user)
{
    static_cast<JackPeer*>(user)->m_xruns.fetch_add(1);
    return 0;
}

}  // namespace korvanel::test
