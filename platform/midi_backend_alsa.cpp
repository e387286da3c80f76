// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA sequencer back end, over RtMidi: every open port is a client "Korvanel" of
// its own, as RtMidi makes them. Every RtMidiError is caught here. A device that goes
// away is seen through the sequencer's announcements (alsa_announce.h), which RtMidi
// does not pass on: its output fails every send from then on, its input delivers the
// null message, and Lost() says why in the JACK back end's words.
//
// Threads: RtMidi's input thread calls the delivery; sends come from the callers, one
// at a time per output (its own lock); the announcer's thread marks a device lost.
#include <unistd.h>

#include <chrono>
#include <mutex>

#include <rtmidi/RtMidi.h>

#include "platform/alsa_announce.h"
#include "platform/midi_backend.h"
#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

// Receives RtMidi's reports; user is the address of the lastError that NewRt registered. A newer
// error replaces the older text. Warnings must leave it alone, because AlsaOut::Send takes any
// text there as a failed send.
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

// Makes a client with its error callback, or returns null with the reason already in the error
// detail, so callers only add a code. The callback can be set only once the object exists, so a
// failing constructor is seen as an exception here.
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
    } catch (const RtMidiError&) {}
    return -1;
}

// One listing client of each direction for the whole run; port lists are asked live.
std::mutex g_listMutex;

template <class Rt>
std::vector<std::string> List(std::unique_ptr<RtPort<Rt>>& lister)
{
    std::lock_guard lock(g_listMutex);
    // Made at the first listing, under the lock. After a failure it stays null, so the next call
    // tries again.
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

// The same clock midi_in.cpp reads at midiInStart, so the two times can be subtracted.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string GoneText(const std::string& kind, const std::string& name)
{
    return "The MIDI " + kind + " \"" + name + "\" has gone away.";
}

// The reason a device went, set once by the announcer's thread.
class LostReason {
public:
    // True the first time only.
    bool Set(std::string why)
    {
        std::lock_guard lock(m_mutex);
        if (!m_why.empty()) return false;
        m_why = std::move(why);
        return true;
    }
    std::string Get()
    {
        std::lock_guard lock(m_mutex);
        return m_why;
    }

private:
    std::mutex m_mutex;
    std::string m_why;
};

class AlsaOut final : public OutPort {
public:
    AlsaOut(std::unique_ptr<RtPort<RtMidiOut>> port, std::string name)
        : m_port(std::move(port)), m_name(std::move(name))
    {}
    ~AlsaOut() override { m_watch.reset(); }  // no MarkLost under way or to come
    MMRESULT Send(const uint8_t* data, size_t size, int64_t) override
    {
        // The sequencer drops what goes to a port that is gone without a word.
        if (std::string lost = m_lost.Get(); !lost.empty()) return Fail(MMSYSERR_NODRIVER, std::move(lost));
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
    std::string Lost() override { return m_lost.Get(); }
    // The announcer's thread.
    void MarkLost() { m_lost.Set(GoneText("output", m_name)); }

    std::unique_ptr<alsa::DeviceWatch> m_watch;

private:
    std::mutex m_mutex;
    std::unique_ptr<RtPort<RtMidiOut>> m_port;
    std::string m_name;
    LostReason m_lost;
};

class AlsaIn final : public InPort {
public:
    AlsaIn(InDeliver deliver, void* user) : m_deliver(deliver), m_user(user) {}
    ~AlsaIn() override
    {
        m_watch.reset();  // no MarkLost under way or to come
        m_port.reset();   // RtMidi joins its input thread
    }
    // RtMidi's input thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* self)
    {
        auto* in = static_cast<AlsaIn*>(self);
        std::lock_guard lock(in->m_deliveryMutex);
        if (message && !in->m_isLost) in->m_deliver(in->m_user, message->data(), message->size(), NowNs());
    }
    std::string Lost() override { return m_lost.Get(); }
    // The announcer's thread: the null message, once, after the last one read.
    void MarkLost()
    {
        if (!m_lost.Set(GoneText("input", m_name))) return;
        std::lock_guard lock(m_deliveryMutex);
        m_isLost = true;
        m_deliver(m_user, nullptr, 0, 0);
    }

    std::unique_ptr<RtPort<RtMidiIn>> m_port;
    std::unique_ptr<alsa::DeviceWatch> m_watch;
    std::string m_name;

private:
    InDeliver m_deliver;
    void* m_user;
    LostReason m_lost;
    std::mutex m_deliveryMutex;  // one delivery at a time, none after the null one
    bool m_isLost = false;
};

// Watches the opened device named name; false when it has gone already. A sequencer
// that announces nothing to us leaves the device unwatched: it still plays.
template <class Port>
bool Watch(Port& port, const std::string& name)
{
    const auto address = AddressInPortName(name);
    if (!address) return true;
    alsa::WatchResult result = alsa::WatchDevice(*address, [&port] { port.MarkLost(); });
    if (result.gone) return false;
    port.m_watch = std::move(result.watch);
    return true;
}

}  // namespace

bool AlsaUsable()
{
    // RtMidi is tried only if the device can be both read and written. The probe client goes away
    // again on return.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, kClientName);
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

namespace alsa {

// The two listers are function statics, so repeated listings reuse their clients instead of making
// a new one each time.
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
    if (index < 0) return Fail(code, GoneText("output", name)), nullptr;
    code = MMSYSERR_ALLOCATED;
    try {
        rt.openPort(static_cast<unsigned>(index), "out");
    } catch (const RtMidiError& e) {
        return Fail(code, "The MIDI output \"" + name + "\" cannot be opened: " + e.getMessage()), nullptr;
    }
    if (!rt.isPortOpen())
        return Fail(code, "The MIDI output \"" + name + "\" cannot be opened: " + port->lastError), nullptr;
    auto out = std::make_unique<AlsaOut>(std::move(port), name);
    code = MMSYSERR_BADDEVICEID;
    if (!Watch(*out, name)) return Fail(code, GoneText("output", name)), nullptr;
    code = MMSYSERR_NOERROR;
    return out;
}

std::unique_ptr<InPort> OpenIn(const std::string& name, InDeliver deliver, void* user, MMRESULT& code)
{
    auto in = std::make_unique<AlsaIn>(deliver, user);
    in->m_name = name;
    in->m_port = NewRt<RtMidiIn>();
    code = MMSYSERR_NODRIVER;
    if (!in->m_port) return nullptr;
    RtMidiIn& rt = *in->m_port->rt;
    const int index = FindPort(rt, name);
    code = MMSYSERR_BADDEVICEID;
    if (index < 0) return Fail(code, GoneText("input", name)), nullptr;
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
    code = MMSYSERR_BADDEVICEID;
    if (!Watch(*in, name)) return Fail(code, GoneText("input", name)), nullptr;
    code = MMSYSERR_NOERROR;
    return in;
}

}  // namespace alsa
}  // namespace korvanel::midi
