// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA sequencer back end, over RtMidi: every open port is a client "Korvanel" of
// its own, as RtMidi makes them. Every RtMidiError is caught here.
//
// Threads: RtMidi's input thread calls the delivery; sends come from the callers, one
// at a time per output (its own lock).
#include <unistd.h>

#include <chrono>
#include <mutex>

#include <rtmidi/RtMidi.h>

#include "platform/midi_backend.h"
#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

void OnRtError(RtMidiError::Type type, const std::string& text, void* user)
{
    // Warnings (such as "no ports available") are not failures.
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    *static_cast<std::string*>(user) = text;
}

// An RtMidi object with its error callback, so RtMidi reports into lastError instead of
// printing or throwing. Heap objects: the callback holds their address.
template <class Rt>
struct RtPort {
    std::unique_ptr<Rt> rt;
    std::string lastError;
};

template <class Rt>
std::unique_ptr<RtPort<Rt>> NewRt()
{
    auto port = std::make_unique<RtPort<Rt>>();
    try {
        port->rt = std::make_unique<Rt>(RtMidi::LINUX_ALSA, kClientName);
        port->rt->setErrorCallback(OnRtError, &port->lastError);
    } catch (const RtMidiError& e) {
        SetErrorDetail("The MIDI system refused a new client: " + e.getMessage());
        return nullptr;
    }
    return port;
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

// One listing client of each direction for the whole run; port lists are asked live.
std::mutex g_listMutex;

template <class Rt>
std::vector<std::string> List(std::unique_ptr<RtPort<Rt>>& lister)
{
    std::lock_guard lock(g_listMutex);
    if (!lister) lister = NewRt<Rt>();
    if (!lister) return {};
    std::vector<std::string> ports;
    try {
        const unsigned count = lister->rt->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = lister->rt->getPortName(i);
            if (!name.empty() && !IsOwnPort(name)) ports.push_back(std::move(name));
        }
    } catch (const RtMidiError& e) {
        SetErrorDetail("The MIDI system could not list its ports: " + e.getMessage());
        return {};
    }
    return ports;
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class AlsaOut final : public OutPort {
public:
    explicit AlsaOut(std::unique_ptr<RtPort<RtMidiOut>> port) : m_port(std::move(port)) {}
    MMRESULT Send(const uint8_t* data, size_t size, int64_t) override
    {
        std::lock_guard lock(m_mutex);  // RtMidi's output is not safe for two senders
        try {
            m_port->lastError.clear();
            m_port->rt->sendMessage(data, size);
        } catch (const RtMidiError& e) {
            return Fail(MMSYSERR_ERROR, "The MIDI output refused a message: " + e.getMessage());
        }
        if (!m_port->lastError.empty())
            return Fail(MMSYSERR_ERROR, "The MIDI output refused a message: " + m_port->lastError);
        return MMSYSERR_NOERROR;
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<RtPort<RtMidiOut>> m_port;
};

class AlsaIn final : public InPort {
public:
    AlsaIn(InDeliver deliver, void* user) : m_deliver(deliver), m_user(user) {}
    ~AlsaIn() override { m_port.reset(); }  // RtMidi joins its input thread
    // RtMidi's input thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* self)
    {
        auto* in = static_cast<AlsaIn*>(self);
        if (message) in->m_deliver(in->m_user, message->data(), message->size(), NowNs());
    }
    std::unique_ptr<RtPort<RtMidiIn>> m_port;

private:
    InDeliver m_deliver;
    void* m_user;
};

}  // namespace

bool AlsaUsable()
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, kClientName);
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

namespace alsa {

std::vector<std::string> Ports(bool destinations)
{
    static std::unique_ptr<RtPort<RtMidiIn>> sources;
    static std::unique_ptr<RtPort<RtMidiOut>> sinks;
    return destinations ? List(sinks) : List(sources);
}

std::unique_ptr<OutPort> OpenOut(const std::string& name, MMRESULT& code)
{
    auto port = NewRt<RtMidiOut>();
    code = MMSYSERR_NODRIVER;
    if (!port) return nullptr;
    RtMidiOut& rt = *port->rt;
    const int index = FindPort(rt, name);
    code = MMSYSERR_BADDEVICEID;
    if (index < 0) return Fail(code, "The MIDI output \"" + name + "\" has gone away."), nullptr;
    code = MMSYSERR_ALLOCATED;
    try {
        rt.openPort(static_cast<unsigned>(index), "out");
    } catch (const RtMidiError& e) {
        return Fail(code, "The MIDI output \"" + name + "\" cannot be opened: " + e.getMessage()), nullptr;
    }
    if (!rt.isPortOpen()) return Fail(code, "The MIDI output \"" + name + "\" cannot be opened: " + port->lastError), nullptr;
    code = MMSYSERR_NOERROR;
    return std::make_unique<AlsaOut>(std::move(port));
}

std::unique_ptr<InPort> OpenIn(const std::string& name, InDeliver deliver, void* user, MMRESULT& code)
{
    auto in = std::make_unique<AlsaIn>(deliver, user);
    in->m_port = NewRt<RtMidiIn>();
    code = MMSYSERR_NODRIVER;
    if (!in->m_port) return nullptr;
    RtMidiIn& rt = *in->m_port->rt;
    const int index = FindPort(rt, name);
    code = MMSYSERR_BADDEVICEID;
    if (index < 0) return Fail(code, "The MIDI input \"" + name + "\" has gone away."), nullptr;
    code = MMSYSERR_ALLOCATED;
    try {
        rt.ignoreTypes(true, true, true);  // sysex, timing, active sensing: see platform/midi.h
        rt.setCallback(&AlsaIn::OnMessage, in.get());
        rt.openPort(static_cast<unsigned>(index), "in");
    } catch (const RtMidiError& e) {
        return Fail(code, "The MIDI input \"" + name + "\" cannot be opened: " + e.getMessage()), nullptr;
    }
    if (!rt.isPortOpen())
        return Fail(code, "The MIDI input \"" + name + "\" cannot be opened: " + in->m_port->lastError), nullptr;
    code = MMSYSERR_NOERROR;
    return in;
}

}  // namespace alsa
}  // namespace korvanel::midi
