// SPDX-License-Identifier: GPL-3.0-or-later
// The process's one JACK client: its process callback, queues, connections and the
// input dispatcher (see midi_jack_client.h for the threads).
#include "platform/midi_jack_client.h"

#include <jack/midiport.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/midi_internal.h"
#include "platform/steady_clock.h"

namespace korvanel::midi::jack {
namespace {

constexpr size_t kInRingBytes = 1 << 16;
constexpr int64_t kLeadUs = 300'000;
// Far above a JACK period (at most some 50 ms) and the few periods a busy server may
// take to switch graphs; reached only when the server is stuck or gone.
constexpr auto kLiveTimeout = std::chrono::milliseconds(1000);
constexpr auto kDrainTimeout = std::chrono::milliseconds(1000);
// How long a port that came back is tried, and how often, until its client is active.
constexpr auto kComebackTimeout = std::chrono::milliseconds(5000);
constexpr auto kComebackRetry = std::chrono::milliseconds(20);

void JackSilent(const char*)
{}

std::mutex g_clientMutex;
Client* g_current = nullptr;
// Clients whose server went away: their process callback may have been stopped at any
// point, so their memory is kept (reachable) rather than freed.
std::vector<Client*> g_gone;

}  // namespace

struct Client::Semaphore {
    sem_t sem;
    Semaphore() { sem_init(&sem, 0, 0); }
    ~Semaphore() { sem_destroy(&sem); }
    void Post() { sem_post(&sem); }
    void Wait()
    {
        while (sem_wait(&sem) != 0 && errno == EINTR) {}
    }
    void WaitFor(std::chrono::milliseconds timeout)
    {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const long ns = until.tv_nsec + static_cast<long>(timeout.count() % 1000) * 1'000'000;
        until.tv_sec += static_cast<time_t>(timeout.count() / 1000 + ns / 1'000'000'000);
        until.tv_nsec = ns % 1'000'000'000;
        while (sem_clockwait(&sem, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {}
    }
};

void QuietJackMessagesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(JackSilent);
        jack_set_info_function(JackSilent);
    });
}

Client* Client::Get()
{
    std::lock_guard lock(g_clientMutex);
    if (g_current && !g_current->Gone()) return g_current;
    if (g_current) {
        // Not closed: libjack may hang closing a client of a server that died.
        g_gone.push_back(g_current);
        g_current = nullptr;
    }
    auto client = std::unique_ptr<Client>(new Client());
    if (!client->Open()) return nullptr;
    g_current = client.release();
    return g_current;
}

bool Client::Open()
{
    QuietJackMessagesOnce();
    jack_status_t status{};
    m_client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!m_client) return false;
    m_name = jack_get_client_name(m_client);
    m_slots = std::make_unique<OutSlot[]>(kSlots);
    m_inRing = std::make_unique<InputRing>(kInRingBytes);
    m_wake = std::make_unique<Semaphore>();
    // The clock's origin is placed so that it reads the monotonic clock now. The rate
    // is the nominal one for the client's life (a server that changes it restarts its
    // driver, and our timed messages would go at the old rate's frames).
    m_clock.rate = jack_get_sample_rate(m_client);
    if (m_clock.rate <= 0) m_clock.rate = 48000;
    const int64_t frame = jack_frame_time(m_client);
    m_cycleFrame.store(frame);
    m_clock.originUs = SteadyClockUs() - FrameClock{m_clock.rate, 0}.UsAt(frame);
    m_lastClockUs.store(m_clock.UsAt(frame));
    jack_set_process_callback(m_client, &Client::Process, this);
    jack_on_info_shutdown(m_client, &Client::Shutdown, this);
    jack_set_port_registration_callback(m_client, &Client::PortRegistered, this);
    jack_set_client_registration_callback(m_client, &Client::ClientRegistered, this);
    jack_set_graph_order_callback(m_client, &Client::GraphChanged, this);
    if (jack_activate(m_client) != 0) {
        // Never active, so no callback can run: everything may go.
        jack_client_close(m_client);
        return false;
    }
    std::thread([this] { Dispatch(); }).detach();
    return true;
}

bool Client::EnsurePorts(std::string& why)
{
    std::lock_guard lock(m_mutex);
    if (Gone()) {
        why = "The JACK server has stopped.";
        return false;
    }
    if (!m_out.load()) m_out.store(jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
    if (!m_in.load()) m_in.store(jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
    if (m_out.load() && m_in.load()) return true;
    why = "JACK refused to make the ports " + m_name + ":out and " + m_name + ":in.";
    return false;
}

std::vector<std::string> Client::Ports(bool destinations)
{
    std::vector<std::string> names;
    if (Gone()) return names;
    const char** ports =
        jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, destinations ? JackPortIsInput : JackPortIsOutput);
    if (!ports) return names;
    const std::string own = m_name + ":";
    for (const char** p = ports; *p; ++p) {
        std::string name = *p;
        if (name.compare(0, own.size(), own) != 0 && !IsOwnPort(name)) names.push_back(std::move(name));
    }
    jack_free(ports);
    return names;
}

bool Client::PortExists(const std::string& name)
{
    return !Gone() && jack_port_by_name(m_client, name.c_str()) != nullptr;
}

bool Client::Connected(const std::string& from, const std::string& to)
{
    jack_port_t* port = jack_port_by_name(m_client, from.c_str());
    return port && jack_port_connected_to(port, to.c_str());
}

bool Client::WaitLive(const std::string& from, const std::string& to)
{
    // libjack's client side reads connections from the graph the server runs now, which
    // takes in a new connection at the start of a cycle: from then on it carries messages.
    const auto until = std::chrono::steady_clock::now() + kLiveTimeout;
    while (!Gone()) {
        if (Connected(from, to)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool Client::AddLink(std::vector<Link>& links, const std::string& port, bool toPort, std::string& why)
{
    // toPort: "out" to a destination; otherwise a source to "in".
    if (!EnsurePorts(why)) return false;
    std::lock_guard lock(m_mutex);
    const std::string own = m_name + (toPort ? ":out" : ":in");
    const std::string& from = toPort ? own : port;
    const std::string& to = toPort ? port : own;
    auto it = std::find_if(links.begin(), links.end(), [&](const Link& l) { return l.port == port; });
    // A link in use may have lost its connection: its port went away and came back
    // under its name, or someone took the connection away. Opening again mends it.
    const bool connected = Connected(from, to);
    if (it != links.end() && connected) {
        ++it->count;
        return true;
    }
    if (!connected) {
        if (jack_connect(m_client, from.c_str(), to.c_str()) != 0 && !Connected(from, to)) {
            why = !PortExists(port) ? "It has gone away."
                  : toPort          ? "JACK refused to connect " + own + " to it."
                                    : "JACK refused to connect it to " + own + ".";
            return false;
        }
        if (!WaitLive(from, to)) {
            jack_disconnect(m_client, from.c_str(), to.c_str());
            why = Gone() ? "The JACK server has stopped."
                         : std::string(toPort ? "JACK did not connect to it" : "JACK did not connect it") + " within " +
                               std::to_string(kLiveTimeout.count()) + " ms.";
            return false;
        }
    }
    if (it != links.end()) {
        ++it->count;
        if (!connected) it->foreign = false;  // ours now: made by us
    } else {
        links.push_back(Link{port, 1, connected});
    }
    return true;
}

void Client::DropLink(std::vector<Link>& links, const std::string& port, bool toPort)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(links.begin(), links.end(), [&](const Link& l) { return l.port == port; });
    if (it == links.end() || --it->count > 0) return;
    if (!it->foreign && !Gone()) {
        const std::string own = m_name + (toPort ? ":out" : ":in");
        if (toPort)
            jack_disconnect(m_client, own.c_str(), port.c_str());
        else
            jack_disconnect(m_client, port.c_str(), own.c_str());
    }
    links.erase(it);
}

bool Client::Connect(const std::string& destination, std::string& why)
{
    return AddLink(m_destinations, destination, true, why);
}

void Client::Disconnect(const std::string& destination)
{
    DropLink(m_destinations, destination, true);
}

bool Client::ConnectSource(const std::string& source, std::string& why)
{
    return AddLink(m_sources, source, false, why);
}

void Client::DisconnectSource(const std::string& source)
{
    DropLink(m_sources, source, false);
}

// The dispatcher thread, after ports appeared: a port of an open device of ours that
// went away and came back under its name gets its connection again (JACK dropped it
// with the old port), as soon as its client is active. Connections someone else took
// away from a port that stayed are left as they are.
void Client::Reconnect()
{
    std::vector<jack_port_id_t> appeared;
    {
        std::lock_guard lock(m_appearedMutex);
        appeared.swap(m_appeared);
    }
    if (Gone()) return;
    const auto now = std::chrono::steady_clock::now();
    for (jack_port_id_t id : appeared)
        if (jack_port_t* port = jack_port_by_id(m_client, id))
            m_comebacks.push_back({jack_port_name(port), now + kComebackTimeout});
    if (m_comebacks.empty()) return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_comebacks, [&](const Comeback& c) {
        bool pending = false;
        for (const bool toPort : {true, false}) {
            const std::string own = m_name + (toPort ? ":out" : ":in");
            for (Link& link : toPort ? m_destinations : m_sources) {
                if (link.port != c.port) continue;
                const std::string& from = toPort ? own : link.port;
                const std::string& to = toPort ? link.port : own;
                if (Connected(from, to) || !PortExists(link.port)) continue;
                if (jack_connect(m_client, from.c_str(), to.c_str()) == 0)
                    link.foreign = false;  // ours now
                else
                    pending = true;
            }
        }
        return !pending || now >= c.until;
    });
}

int64_t Client::ClockUs()
{
    // jack_frame_time estimates the frame now from the time since a cycle's wake-up; it
    // is extended to 64 bits against the frame the callback last saw, and is never
    // before that frame (a late cycle makes the estimate fall behind it).
    int64_t us = SteadyClockUs();  // a server gone: its clock stopped, time goes on
    if (!Gone()) {
        const int64_t cycle = m_cycleFrame.load(std::memory_order_acquire);
        us = m_clock.UsAt(std::max(cycle, ExtendFrame(cycle, jack_frame_time(m_client))));
    }
    int64_t last = m_lastClockUs.load(std::memory_order_relaxed);
    while (us > last && !m_lastClockUs.compare_exchange_weak(last, us, std::memory_order_relaxed)) {}
    return std::max(us, last);
}

OutSlot* Client::ClaimSlot()
{
    for (size_t i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (m_slots[i].used.compare_exchange_strong(expected, true)) return &m_slots[i];
    }
    return nullptr;
}

bool Client::WaitCycles(uint64_t from, uint64_t count, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Cycles() - from < count) {
        if (Gone() || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Client::ReleaseSlot(OutSlot* slot)
{
    if (!slot) return;
    // What is queued leaves in the cycles to come; once a cycle has ended after the
    // queues were empty, every destination has read what we wrote in it (JACK drops what
    // an output port holds when it is disconnected).
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    while (!Gone() && (!slot->now.Empty() || !slot->timed.Empty()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (Gone()) {
        // No callback runs any more: the queues can be emptied here.
        slot->now.Clear();
        slot->timed.Clear();
    } else {
        // Timed messages due later than that are not waited for.
        if (!slot->timed.Empty()) DropTimed(*slot);
        WaitCycles(Cycles(), 2, kDrainTimeout);
        if (!slot->now.Empty() || !slot->timed.Empty() || slot->discard.load(std::memory_order_acquire)) {
            // The server is stuck: leave the slot claimed rather than mix its leftovers
            // into another output's messages.
            return;
        }
    }
    slot->discard.store(false, std::memory_order_release);
    slot->used.store(false, std::memory_order_release);
}

Client::Queued Client::Queue(OutSlot& slot, const uint8_t* data, size_t size, int64_t dueUs)
{
    if (Gone()) return Queued::Gone;
    RecordQueue& queue = dueUs ? slot.timed : slot.now;
    if (!queue.Fits(size)) return Queued::TooLong;
    const int64_t frame = dueUs ? m_clock.FrameAt(dueUs) : 0;
    // A full queue empties as the cycles go; waiting bounds a flood instead of losing it.
    // The sender's lock is not held while waiting, so a close or a drop is not held up.
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    for (;;) {
        {
            std::lock_guard lock(slot.sender);
            if (queue.Push(frame, data, size)) return Queued::Ok;
        }
        if (Gone()) return Queued::Gone;
        if (std::chrono::steady_clock::now() >= until) return Queued::Full;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int64_t Client::DropTimed(OutSlot& slot)
{
    if (Gone()) {
        // No callback runs any more: what is left was never sent.
        RecordQueue::Header first{INT64_MAX, 0};
        slot.timed.Clear(&first);
        return first.stamp == INT64_MAX ? ClockUs() : m_clock.SentBeforeUs(first.stamp);
    }
    slot.discard.store(true, std::memory_order_release);
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    while (slot.discard.load(std::memory_order_acquire)) {
        if (Gone() || std::chrono::steady_clock::now() >= until) {
            // The callback did not come round: what was due by now may have gone.
            return ClockUs();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_clock.SentBeforeUs(slot.firstUnsent.load(std::memory_order_acquire));
}

int64_t Client::LeadUs() const
{
    if (Gone()) return 0;
    const jack_nframes_t period = jack_get_buffer_size(m_client);
    return std::max<int64_t>(kLeadUs, 3 * int64_t{period} * 1'000'000 / m_clock.rate);
}

void Client::AddSink(InSink sink, void* user)
{
    std::lock_guard lock(m_sinkMutex);
    m_sinks.emplace_back(sink, user);
}

void Client::RemoveSink(void* user)
{
    std::lock_guard lock(m_sinkMutex);
    std::erase_if(m_sinks, [user](const auto& s) { return s.second == user; });
}

// JACK's process thread: no allocation, no lock, no wait.
int Client::Process(jack_nframes_t frames, void* arg)
{
    auto* self = static_cast<Client*>(arg);
    const int64_t start =
        ExtendFrame(self->m_cycleFrame.load(std::memory_order_relaxed), jack_last_frame_time(self->m_client));
    self->m_cycleFrame.store(start, std::memory_order_release);
    self->ProcessOutput(frames, start);
    self->ProcessInput(frames);
    self->m_cycles.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

void Client::ProcessOutput(jack_nframes_t frames, int64_t start)
{
    // Discards first: a timed message taken back never reaches the port. Every message
    // sent so far was due before this cycle, or before the first one dropped.
    for (size_t i = 0; i < kSlots; ++i) {
        OutSlot& slot = m_slots[i];
        if (!slot.discard.load(std::memory_order_acquire)) continue;
        RecordQueue::Header first{start, 0};
        slot.timed.Clear(&first);
        slot.firstUnsent.store(std::min(first.stamp, start), std::memory_order_relaxed);
        slot.discard.store(false, std::memory_order_release);
    }
    jack_port_t* port = m_out.load(std::memory_order_acquire);
    if (!port) return;
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    bool empty = true;  // nothing written to the port's buffer in this cycle yet
    // Reserves room for the record at frame at; false when the buffer is full. A record
    // too long even for an empty buffer is dropped, or its queue would stand still.
    auto reserve = [&](RecordQueue& queue, const RecordQueue::Header& h, jack_nframes_t at) -> jack_midi_data_t* {
        jack_midi_data_t* dest = jack_midi_event_reserve(buffer, at, h.size);
        if (!dest && empty) {
            queue.Skip(h);
            m_outDropped.fetch_add(1, std::memory_order_relaxed);
        }
        return dest;
    };
    // Messages for the next cycle lead it, at its first frame.
    for (size_t i = 0; i < kSlots; ++i) {
        RecordQueue& queue = m_slots[i].now;
        RecordQueue::Header h;
        while (queue.Peek(h)) {
            jack_midi_data_t* at = reserve(queue, h, 0);
            if (!at) {
                if (empty) continue;
                break;  // the port's buffer is full: the rest goes next cycle
            }
            queue.Pop(h, at);
            empty = false;
        }
    }
    // Timed messages due in this cycle, merged across the queues by their frames (each
    // queue is in deadline order), each at its own frame; late ones at once.
    jack_nframes_t last = 0;
    for (;;) {
        RecordQueue* best = nullptr;
        RecordQueue::Header bestHeader;
        for (size_t i = 0; i < kSlots; ++i) {
            RecordQueue::Header h;
            if (!m_slots[i].timed.Peek(h) || h.stamp - start >= int64_t{frames}) continue;
            if (!best || h.stamp < bestHeader.stamp) {
                best = &m_slots[i].timed;
                bestHeader = h;
            }
        }
        if (!best) break;
        const jack_nframes_t at =
            std::max(last, static_cast<jack_nframes_t>(std::max<int64_t>(0, bestHeader.stamp - start)));
        jack_midi_data_t* dest = reserve(*best, bestHeader, at);
        if (!dest) {
            if (empty) continue;
            break;
        }
        best->Pop(bestHeader, dest);
        empty = false;
        last = at;
    }
}

void Client::ProcessInput(jack_nframes_t frames)
{
    jack_port_t* port = m_in.load(std::memory_order_acquire);
    if (!port) return;
    void* buffer = jack_port_get_buffer(port, frames);
    // What a sender's full buffer, or the mix of several into ours, could not hold.
    if (const uint32_t lost = jack_midi_get_lost_event_count(buffer)) m_inRing->CountLost(lost);
    const uint32_t count = jack_midi_get_event_count(buffer);
    if (!count) return;
    jack_nframes_t cycleFrame = 0;
    jack_time_t cycleUs = 0, nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(m_client, &cycleFrame, &cycleUs, &nextUs, &periodUs) != 0) {
        cycleUs = jack_get_time();
        nextUs = cycleUs;
    }
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        // This layer passes short messages only (see platform/midi.h).
        if (event.size == 0 || event.size > 3 || event.buffer[0] == 0xF0) continue;
        const jack_time_t arrivedUs = cycleUs + (nextUs - cycleUs) * event.time / frames;
        if (!m_inRing->Push(static_cast<int64_t>(arrivedUs), event.buffer, event.size)) continue;  // counted
        any = true;
    }
    if (any) m_wake->Post();
}

int Client::GraphChanged(void* arg)
{
    // JACK's notification thread: a client was activated, perhaps one whose port came
    // back and waits to be connected.
    static_cast<Client*>(arg)->m_wake->Post();
    return 0;
}

void Client::Shutdown(jack_status_t, const char*, void* arg)
{
    // JACK's own thread, after the server went: only flags (no JACK call is valid now).
    auto* self = static_cast<Client*>(arg);
    self->m_gone.store(true, std::memory_order_release);
    self->m_portEpoch.fetch_add(1, std::memory_order_acq_rel);
    self->m_wake->Post();
}

void Client::PortRegistered(jack_port_id_t id, int registered, void* arg)
{
    // JACK's notification thread: notes it for the dispatcher (a JACK request from
    // here, such as jack_connect, would wait on this very thread).
    auto* self = static_cast<Client*>(arg);
    if (registered) {
        std::lock_guard lock(self->m_appearedMutex);
        self->m_appeared.push_back(id);
    } else {
        self->m_portEpoch.fetch_add(1, std::memory_order_acq_rel);
    }
    self->m_wake->Post();
}

void Client::ClientRegistered(const char*, int registered, void* arg)
{
    // JACK's notification thread. A client that closes without unregistering its ports
    // has them unregistered by the server, which tells the others while the ports can
    // still be found by name; they are gone for certain once the client's own removal
    // is told, so the ports are looked at again then.
    if (registered) return;
    auto* self = static_cast<Client*>(arg);
    self->m_portEpoch.fetch_add(1, std::memory_order_acq_rel);
    self->m_wake->Post();
}

// The dispatcher thread: hands input to the sinks, time-stamped from its frame, tells
// them (with a null message) when a port went or the server stopped, and connects again
// the ports of ours that came back.
void Client::Dispatch()
{
    uint64_t epoch = PortEpoch();
    for (;;) {
        if (m_comebacks.empty())
            m_wake->Wait();
        else
            m_wake->WaitFor(kComebackRetry);
        RecordQueue::Header h;
        RecordQueue& ring = m_inRing->Queue();
        while (ring.Peek(h)) {
            uint8_t bytes[3] = {};
            if (h.size > sizeof bytes) {
                ring.Skip(h);
                continue;
            }
            ring.Pop(h, bytes);
            const int64_t ageUs = static_cast<int64_t>(jack_get_time()) - h.stamp;
            const int64_t steadyNs = (SteadyClockUs() - ageUs) * 1000;
            std::lock_guard lock(m_sinkMutex);
            for (const auto& [sink, user] : m_sinks) sink(user, bytes, h.size, steadyNs);
        }
        const bool gone = Gone();
        if (!gone) Reconnect();
        if (PortEpoch() != epoch || gone) {
            epoch = PortEpoch();
            std::lock_guard lock(m_sinkMutex);
            for (const auto& [sink, user] : m_sinks) sink(user, nullptr, 0, 0);
        }
        if (gone) return;
    }
}

}  // namespace korvanel::midi::jack
