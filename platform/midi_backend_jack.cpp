// SPDX-License-Identifier: GPL-3.0-or-later
// The JACK back end: every device is a connection of the process's one client
// "Korvanel" (midi_jack_client.h). An output connects "out" to the device's port and
// queues its messages with their deadlines; an input connects the device's port to "in".
//
// Threads: sends come from any thread, several at once (the slot's own lock orders the
// writes to its queues, and no lock is held while a full queue is waited on); input is
// delivered on the client's dispatcher thread.
#include <mutex>

#include "platform/midi_backend.h"
#include "platform/midi_internal.h"
#include "platform/midi_jack_client.h"

namespace korvanel::midi {
namespace {

using jack::Client;

// Opens, feeds and closes MIDI devices through the one shared JACK client. Both openers go through
// Live(), which needs a running server and registers our two ports, then connect the device and
// wrap it in a port object whose destructor undoes this. An output learns of a loss by asking, as
// Lost() compares port epochs before each send; an input is told by a null message from the
// dispatcher. Either way the first reason found is kept for the object's life.
std::string GoneText(const std::string& kind, const std::string& name)
{
    return "The MIDI " + kind + " \"" + name + "\" has gone away.";
}

class JackOut final : public OutPort {
public:
    JackOut(Client& client, jack::OutSlot& slot, std::string destination)
        : m_client(client), m_slot(slot), m_destination(std::move(destination)), m_epoch(client.PortEpoch())
    {}
    ~JackOut() override
    {
        // The order matters: ReleaseSlot waits, within a time limit, for queued messages to leave,
        // and JACK drops what an output port still holds once it is disconnected.
        m_client.ReleaseSlot(&m_slot);
        m_client.Disconnect(m_destination);
    }
    MMRESULT Send(const uint8_t* data, size_t size, int64_t dueUs) override
    {
        const std::string lost = Lost();
        if (!lost.empty()) return Fail(MMSYSERR_NODRIVER, lost);
        // A dueUs of 0 goes to the queue for the next cycle, any other value to the timed queue.
        // This can block for about a second while the queue is full; the lock in Lost() is already
        // released by then.
        switch (m_client.Queue(m_slot, data, size, dueUs)) {
        case Client::Queued::Ok: return MMSYSERR_NOERROR;
        // The server can stop after the check above, or while Queue waits.
        case Client::Queued::Gone: return Fail(MMSYSERR_NODRIVER, "The JACK server has stopped.");
        case Client::Queued::TooLong:
            return Fail(MMSYSERR_ERROR, "The message of " + std::to_string(size) +
                                            " bytes is too long for the MIDI output \"" + m_destination + "\".");
        case Client::Queued::Full: break;
        }
        return Fail(MMSYSERR_ERROR, "The MIDI output \"" + m_destination +
                                        "\" took no message for a second: its queue is full (JACK is stuck, or "
                                        "the messages are due too far ahead).");
    }
    // At least 300 ms, or three periods if longer: 1024 frames at 48000 Hz give 64 ms, so 300000;
    // 8192 frames give 512000. It is 0 once the server is gone.
    int64_t LeadUs() const override { return m_client.LeadUs(); }
    int64_t ClockUs() override { return m_client.ClockUs(); }
    // Takes back timed messages only; those sent with dueUs 0 still go out.
    int64_t DropPending() override { return m_client.DropTimed(m_slot); }
    std::string Lost() override
    {
        std::lock_guard lock(m_lostMutex);
        if (!m_lost.empty()) return m_lost;
        // Asked before the port, because PortExists is also false without a server and the device
        // would be blamed.
        if (m_client.Gone()) return m_lost = "The JACK server has stopped.";
        // Read before the lookup, so a port that goes during it raises the epoch again and the
        // next call looks once more.
        const uint64_t epoch = m_client.PortEpoch();
        if (epoch != m_epoch) {
            m_epoch = epoch;
            if (!m_client.PortExists(m_destination)) m_lost = GoneText("output", m_destination);
        }
        return m_lost;
    }

private:
    Client& m_client;
    jack::OutSlot& m_slot;
    std::string m_destination;
    std::mutex m_lostMutex;  // Lost() may be asked by several senders at once
    // Epoch of the last lookup; while it is unchanged, a send skips asking JACK for the port.
    uint64_t m_epoch;
    std::string m_lost;
};

class JackIn final : public InPort {
public:
    JackIn(Client& client, std::string source, InDeliver deliver, void* user)
        : m_client(client), m_source(std::move(source)), m_deliver(deliver), m_user(user)
    {}
    ~JackIn() override
    {
        // Takes the lock the dispatcher holds while delivering, so no delivery is running or to
        // come afterwards. For the same reason an input must not be destroyed from inside its own
        // delivery.
        m_client.RemoveSink(this);
        m_client.DisconnectSource(m_source);
    }
    // Kept apart from the constructor because deliveries can start at once, before OpenIn has
    // returned.
    void Listen() { m_client.AddSink(&JackIn::OnMessage, this); }
    std::string Lost() override
    {
        std::lock_guard lock(m_mutex);
        return m_lost;
    }
    // Counted for the whole client, not for this source, so callers compare two readings.
    uint64_t Dropped() override { return m_client.InputLost(); }

private:
    // The client's dispatcher thread. A null message asks to look whether the source or
    // the server went.
    static void OnMessage(void* self, const uint8_t* data, size_t size, int64_t steadyNs)
    {
        auto* in = static_cast<JackIn*>(self);
        if (data) {
            in->m_deliver(in->m_user, data, size, steadyNs);
            return;
        }
        std::string why;
        if (in->m_client.Gone())
            why = "The JACK server has stopped.";
        else if (!in->m_client.PortExists(in->m_source))
            why = GoneText("input", in->m_source);
        // Another port or client went, not ours.
        if (why.empty()) return;
        {
            // Released before delivering, so the receiver may call Lost() from the null message.
            std::lock_guard lock(in->m_mutex);
            if (!in->m_lost.empty()) return;
            in->m_lost = why;
        }
        in->m_deliver(in->m_user, nullptr, 0, 0);
    }

    Client& m_client;
    std::string m_source;
    InDeliver m_deliver;
    void* m_user;
    std::mutex m_mutex;
    std::string m_lost;
};

// On failure returns null with code and the error detail set; on success code is left untouched.
Client* Live(MMRESULT& code)
{
    Client* client = Client::Get();
    if (!client) {
        code = MMSYSERR_NODRIVER;
        Fail(code, "No JACK server is running.");
        return nullptr;
    }
    std::string why;
    if (!client->EnsurePorts(why)) {
        code = MMSYSERR_NODRIVER;
        Fail(code, why);
        return nullptr;
    }
    return client;
}

}  // namespace

bool JackServerRunning()
{
    // Keeps the client it opens for later use but registers no ports; Live() does that.
    return Client::Get() != nullptr;
}

namespace jackmidi {

std::vector<std::string> Ports(bool destinations)
{
    MMRESULT code = 0;
    Client* client = Live(code);
    return client ? client->Ports(destinations) : std::vector<std::string>{};
}

std::unique_ptr<OutPort> OpenOut(const std::string& name, MMRESULT& code)
{
    Client* client = Live(code);
    if (!client) return nullptr;
    jack::OutSlot* slot = client->ClaimSlot();
    if (!slot) {
        code = MMSYSERR_ALLOCATED;
        return Fail(code, "Too many MIDI outputs are open at once."), nullptr;
    }
    std::string why;
    if (!client->Connect(name, why)) {
        client->ReleaseSlot(slot);
        // A port that still exists was refused, so it counts as in use; otherwise the device is
        // gone.
        code = client->PortExists(name) ? MMSYSERR_ALLOCATED : MMSYSERR_BADDEVICEID;
        return Fail(code, "The MIDI output \"" + name + "\" cannot be opened: " + why), nullptr;
    }
    code = MMSYSERR_NOERROR;
    return std::make_unique<JackOut>(*client, *slot, name);
}

std::unique_ptr<InPort> OpenIn(const std::string& name, InDeliver deliver, void* user, MMRESULT& code)
{
    Client* client = Live(code);
    if (!client) return nullptr;
    std::string why;
    if (!client->ConnectSource(name, why)) {
        code = client->PortExists(name) ? MMSYSERR_ALLOCATED : MMSYSERR_BADDEVICEID;
        return Fail(code, "The MIDI input \"" + name + "\" cannot be opened: " + why), nullptr;
    }
    auto in = std::make_unique<JackIn>(*client, name, deliver, user);
    in->Listen();
    code = MMSYSERR_NOERROR;
    return in;
}

}  // namespace jackmidi
}  // namespace korvanel::midi
