// SPDX-License-Identifier: GPL-3.0-or-later
// The process's one JACK client: its process callback, queues, connections and the
// input dispatcher (see midi_jack_client.h for the threads).
#include "platform/midi_jack_client.h"

#include <jack/midiport.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/midi_internal.h"

namespace korvanel::midi::jack {
namespace {

constexpr size_t kNowRingBytes = 1 << 16;
constexpr size_t kTimedRingBytes = 1 << 18;
constexpr size_t kInRingBytes = 1 << 16;
// Far above a JACK period (at most some 50 ms) and the few periods a busy server may
// take to switch graphs; reached only when the server is stuck or gone.
constexpr auto kLiveTimeout = std::chrono::milliseconds(1000);
constexpr auto kDrainTimeout = std::chrono::milliseconds(1000);

struct OutHeader {
    uint32_t frame;  // timed queue: the frame the message is due at
    uint32_t size;
};

struct InRecord {
    jack_time_t jackUs;  // on JACK's clock
    uint8_t size;
    uint8_t bytes[3];
};

void JackSilent(const char*) {}

int64_t SteadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
        while (sem_wait(&sem) != 0 && errno == EINTR) {
        }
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
    for (OutSlot& slot : m_slots) {
        slot.now = jack_ringbuffer_create(kNowRingBytes);
        slot.timed = jack_ringbuffer_create(kTimedRingBytes);
    }
    m_inRing = jack_ringbuffer_create(kInRingBytes);
    m_wake = std::make_unique<Semaphore>();
    jack_set_process_callback(m_client, &Client::Process, this);
    jack_on_info_shutdown(m_client, &Client::Shutdown, this);
    jack_set_port_registration_callback(m_client, &Client::PortRegistered, this);
    if (jack_activate(m_client) != 0) {
        // Never active, so no callback can run: everything may go.
        jack_client_close(m_client);
        for (OutSlot& slot : m_slots) {
            jack_ringbuffer_free(slot.now);
            jack_ringbuffer_free(slot.timed);
        }
        jack_ringbuffer_free(m_inRing);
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
    if (!m_out.load())
        m_out.store(jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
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

namespace {

Client::Link* FindLink(std::vector<Client::Link>& links, const std::string& port)
{
    for (Client::Link& l : links)
        if (l.port == port) return &l;
    return nullptr;
}

}  // namespace

bool Client::Connect(const std::string& destination, std::string& why)
{
    if (!EnsurePorts(why)) return false;
    std::lock_guard lock(m_mutex);
    const std::string from = m_name + ":out";
    if (Link* link = FindLink(m_destinations, destination)) {
        ++link->count;
        return true;
    }
    Link link{destination, 1, Connected(from, destination)};
    if (!link.foreign) {
        if (jack_connect(m_client, from.c_str(), destination.c_str()) != 0 && !Connected(from, destination)) {
            why = PortExists(destination) ? "JACK refused to connect " + from + " to it."
                                          : "It has gone away.";
            return false;
        }
        if (!WaitLive(from, destination)) {
            jack_disconnect(m_client, from.c_str(), destination.c_str());
            why = Gone() ? "The JACK server has stopped."
                         : "JACK did not connect to it within " + std::to_string(kLiveTimeout.count()) + " ms.";
            return false;
        }
    }
    m_destinations.push_back(std::move(link));
    return true;
}

void Client::Disconnect(const std::string& destination)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_destinations.begin(), m_destinations.end(),
                           [&](const Link& l) { return l.port == destination; });
    if (it == m_destinations.end() || --it->count > 0) return;
    if (!it->foreign && !Gone()) jack_disconnect(m_client, (m_name + ":out").c_str(), destination.c_str());
    m_destinations.erase(it);
}

bool Client::ConnectSource(const std::string& source, std::string& why)
{
    if (!EnsurePorts(why)) return false;
    std::lock_guard lock(m_mutex);
    const std::string to = m_name + ":in";
    if (Link* link = FindLink(m_sources, source)) {
        ++link->count;
        return true;
    }
    Link link{source, 1, Connected(source, to)};
    if (!link.foreign) {
        if (jack_connect(m_client, source.c_str(), to.c_str()) != 0 && !Connected(source, to)) {
            why = PortExists(source) ? "JACK refused to connect it to " + to + "." : "It has gone away.";
            return false;
        }
        if (!WaitLive(source, to)) {
            jack_disconnect(m_client, source.c_str(), to.c_str());
            why = Gone() ? "The JACK server has stopped."
                         : "JACK did not connect it within " + std::to_string(kLiveTimeout.count()) + " ms.";
            return false;
        }
    }
    m_sources.push_back(std::move(link));
    return true;
}

void Client::DisconnectSource(const std::string& source)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_sources.begin(), m_sources.end(), [&](const Link& l) { return l.port == source; });
    if (it == m_sources.end() || --it->count > 0) return;
    if (!it->foreign && !Gone()) jack_disconnect(m_client, source.c_str(), (m_name + ":in").c_str());
    m_sources.erase(it);
}

OutSlot* Client::ClaimSlot()
{
    for (OutSlot& slot : m_slots) {
        bool expected = false;
        if (slot.used.compare_exchange_strong(expected, true)) return &slot;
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
    while (!Gone() && (jack_ringbuffer_read_space(slot->now) || jack_ringbuffer_read_space(slot->timed)) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (Gone()) {
        // No callback runs any more: the queues can be emptied here.
        jack_ringbuffer_reset(slot->now);
        jack_ringbuffer_reset(slot->timed);
    } else {
        WaitCycles(Cycles(), 2, kDrainTimeout);
        if (jack_ringbuffer_read_space(slot->now) || jack_ringbuffer_read_space(slot->timed)) {
            // The server is stuck: leave the slot claimed rather than mix its leftovers
            // into another output's messages.
            return;
        }
    }
    slot->discard.store(false, std::memory_order_release);
    slot->used.store(false, std::memory_order_release);
}

bool Client::Queue(OutSlot& slot, const uint8_t* data, size_t size, int64_t dueSteadyUs)
{
    if (Gone()) return false;
    OutHeader header{0, static_cast<uint32_t>(size)};
    jack_ringbuffer_t* ring = slot.now;
    if (dueSteadyUs > 0) {
        ring = slot.timed;
        header.frame = FrameAt(dueSteadyUs);
    }
    const size_t total = sizeof header + size;
    if (total >= (dueSteadyUs > 0 ? kTimedRingBytes : kNowRingBytes)) return false;  // never fits
    // A full queue empties at the next cycles; waiting bounds a flood instead of losing it.
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    while (jack_ringbuffer_write_space(ring) < total) {
        if (Gone() || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One write, so the callback never sees a header without its bytes.
    std::vector<char> record(total);
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, data, size);
    jack_ringbuffer_write(ring, record.data(), total);
    return true;
}

uint32_t Client::FrameAt(int64_t steadyUs)
{
    // JACK's own mapping of a time to a frame follows each cycle's wake-up, which a
    // server without realtime scheduling takes with a fraction of a millisecond of
    // jitter. The frame of a time is taken from a line fitted to that mapping instead:
    // an alpha-beta tracker of its offset and drift (frames against the monotonic clock
    // at the nominal rate), which follows a device clock's drift without lag but not
    // the wake-ups' noise.
    std::lock_guard lock(m_mapMutex);
    const double rate = jack_get_sample_rate(m_client);
    const int64_t nowUs = SteadyUs();
    const jack_nframes_t nowFrame = jack_time_to_frames(m_client, jack_get_time());
    FrameMap& m = m_map;
    if (!m.valid || nowUs - m.baseUs > int64_t{600} * 1'000'000) {
        // Re-based every ten minutes, so the line's numbers stay small.
        if (m.valid) {
            m.offset += m.drift * double(nowUs - m.lastUs);
            m.baseFrame += static_cast<uint32_t>(std::llround(double(nowUs - m.baseUs) * rate / 1e6 + m.offset));
            m.offset = 0;
        } else {
            m.baseFrame = nowFrame;
        }
        m.baseUs = m.lastUs = nowUs;
        m.valid = true;
    }
    const double dt = double(nowUs - m.lastUs);
    // Sampled at most every 20 ms: messages come in bursts, and samples close together
    // tell the drift nothing but their noise.
    if (dt >= 20000 || m.lastUs == m.baseUs) {
        const double measured = static_cast<int32_t>(nowFrame - m.baseFrame) - double(nowUs - m.baseUs) * rate / 1e6;
        const double predicted = m.offset + m.drift * dt;
        const double error = measured - predicted;
        if (std::fabs(error) > jack_get_buffer_size(m_client)) {
            m.offset = measured;  // a jump (an xrun, a restarted driver): start again from here
            m.drift = 0;
        } else {
            constexpr double kAlpha = 0.05, kBeta = 0.00125;  // beta = alpha^2 / 2: critically damped
            m.offset = predicted + kAlpha * error;
            if (dt > 0) m.drift += kBeta * error / dt;
        }
        m.lastUs = nowUs;
    }
    const double at = double(steadyUs - m.baseUs) * rate / 1e6 + m.offset + m.drift * double(steadyUs - m.lastUs);
    const uint32_t result = m.baseFrame + static_cast<uint32_t>(static_cast<int64_t>(std::llround(at)));
    return result;
}

void Client::DropTimed(OutSlot& slot)
{
    if (Gone()) {
        jack_ringbuffer_reset(slot.timed);
        return;
    }
    slot.discard.store(true, std::memory_order_release);
    const auto until = std::chrono::steady_clock::now() + kDrainTimeout;
    while (slot.discard.load(std::memory_order_acquire) && !Gone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int64_t Client::LeadUs() const
{
    if (Gone()) return 0;
    const jack_nframes_t rate = jack_get_sample_rate(m_client);
    const jack_nframes_t period = jack_get_buffer_size(m_client);
    if (!rate) return 0;
    return 2 * int64_t{period} * 1'000'000 / rate;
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
    self->ProcessOutput(frames);
    self->ProcessInput(frames);
    self->m_cycles.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

void Client::ProcessOutput(jack_nframes_t frames)
{
    jack_port_t* port = m_out.load(std::memory_order_acquire);
    if (!port) return;
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    // Messages for the next cycle lead it, at its first frame.
    for (OutSlot& slot : m_slots) {
        OutHeader h;
        while (jack_ringbuffer_peek(slot.now, reinterpret_cast<char*>(&h), sizeof h) == sizeof h) {
            jack_midi_data_t* at = jack_midi_event_reserve(buffer, 0, h.size);
            if (!at) break;  // the port's buffer is full: the rest goes next cycle
            jack_ringbuffer_read_advance(slot.now, sizeof h);
            jack_ringbuffer_read(slot.now, reinterpret_cast<char*>(at), h.size);
        }
    }
    // Timed messages due in this cycle, merged across the queues by their frames (each
    // queue is in deadline order), each at its own frame; late ones at once.
    const jack_nframes_t start = jack_last_frame_time(m_client);
    jack_nframes_t last = 0;
    for (;;) {
        OutSlot* best = nullptr;
        OutHeader bestHeader{};
        int64_t bestOffset = 0;
        for (OutSlot& slot : m_slots) {
            if (slot.discard.load(std::memory_order_acquire)) {
                jack_ringbuffer_read_advance(slot.timed, jack_ringbuffer_read_space(slot.timed));
                slot.discard.store(false, std::memory_order_release);
                continue;
            }
            OutHeader h;
            if (jack_ringbuffer_peek(slot.timed, reinterpret_cast<char*>(&h), sizeof h) != sizeof h) continue;
            const int64_t offset = static_cast<int32_t>(h.frame - start);
            if (offset >= static_cast<int64_t>(frames)) continue;
            if (!best || offset < bestOffset) {
                best = &slot;
                bestHeader = h;
                bestOffset = offset;
            }
        }
        if (!best) break;
        const jack_nframes_t at = std::max<jack_nframes_t>(last, static_cast<jack_nframes_t>(std::max<int64_t>(0, bestOffset)));
        jack_midi_data_t* dest = jack_midi_event_reserve(buffer, at, bestHeader.size);
        if (!dest) break;
        jack_ringbuffer_read_advance(best->timed, sizeof bestHeader);
        jack_ringbuffer_read(best->timed, reinterpret_cast<char*>(dest), bestHeader.size);
        last = at;
    }
}

void Client::ProcessInput(jack_nframes_t frames)
{
    jack_port_t* port = m_in.load(std::memory_order_acquire);
    if (!port) return;
    void* buffer = jack_port_get_buffer(port, frames);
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
        InRecord record{};
        record.jackUs = cycleUs + (nextUs - cycleUs) * event.time / frames;
        record.size = static_cast<uint8_t>(event.size);
        std::memcpy(record.bytes, event.buffer, event.size);
        if (jack_ringbuffer_write_space(m_inRing) < sizeof record) {
            m_inDropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        jack_ringbuffer_write(m_inRing, reinterpret_cast<const char*>(&record), sizeof record);
        any = true;
    }
    if (any) m_wake->Post();
}

void Client::Shutdown(jack_status_t, const char*, void* arg)
{
    // JACK's own thread, after the server went: only flags (no JACK call is valid now).
    auto* self = static_cast<Client*>(arg);
    self->m_gone.store(true, std::memory_order_release);
    self->m_portEpoch.fetch_add(1, std::memory_order_acq_rel);
    self->m_wake->Post();
}

void Client::PortRegistered(jack_port_id_t, int registered, void* arg)
{
    // JACK's notification thread.
    if (registered) return;
    auto* self = static_cast<Client*>(arg);
    self->m_portEpoch.fetch_add(1, std::memory_order_acq_rel);
    self->m_wake->Post();
}

// The dispatcher thread: hands input to the sinks, time-stamped from its frame, and
// tells them (with a null message) when a port went or the server stopped.
void Client::Dispatch()
{
    uint64_t epoch = PortEpoch();
    for (;;) {
        m_wake->Wait();
        InRecord record;
        while (jack_ringbuffer_read(m_inRing, reinterpret_cast<char*>(&record), sizeof record) == sizeof record) {
            const int64_t ageUs = static_cast<int64_t>(jack_get_time()) - static_cast<int64_t>(record.jackUs);
            const int64_t steadyNs = (SteadyUs() - ageUs) * 1000;
            std::lock_guard lock(m_sinkMutex);
            for (const auto& [sink, user] : m_sinks) sink(user, record.bytes, record.size, steadyNs);
        }
        const bool gone = Gone();
        if (PortEpoch() != epoch || gone) {
            epoch = PortEpoch();
            std::lock_guard lock(m_sinkMutex);
            for (const auto& [sink, user] : m_sinks) sink(user, nullptr, 0, 0);
        }
        if (gone) return;
    }
}

}  // namespace korvanel::midi::jack
