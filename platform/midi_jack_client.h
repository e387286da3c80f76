// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's one JACK client, "Korvanel", with its MIDI ports "out" and "in".
//
// Made on the first question to a JACK server and kept until the process ends; its
// ports are registered the first time the JACK back end lists or opens a device. Every
// output device of ours writes through "out" (opening one connects "out" to that
// device's port), every input device reads "in" (opening one connects the device's port
// to "in"); other programs may connect to both at any time.
//
// Threads: the process callback (JACK's realtime thread) never allocates, locks or
// blocks; it reads the senders' lock-free rings and writes the input ring. Input is
// handed to the registered sinks on a dispatcher thread of our own. Everything else
// may be called from any thread. Nothing the callback can touch is freed while the
// client is active: a client whose server went away is closed but its memory is kept.
#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvanel::midi::jack {

// One open output's queues: messages for the next cycle, and timed messages in
// deadline order. One writer at a time (the caller serialises sends of one output).
struct OutSlot {
    jack_ringbuffer_t* now = nullptr;
    jack_ringbuffer_t* timed = nullptr;
    std::atomic<bool> used{false};
    std::atomic<bool> discard{false};  // set by a sender, cleared by the callback once the timed queue is empty
};

// Called on the dispatcher thread for every message that reached "in": its bytes and
// when it arrived, on the monotonic clock (steady_clock, nanoseconds).
using InSink = void (*)(void* user, const uint8_t* data, size_t size, int64_t steadyNs);

class Client {
public:
    static constexpr size_t kSlots = 16;

    // The live client, made when needed; nullptr while no server answers.
    static Client* Get();
    // Whether the current client's server is gone (shut down or killed).
    bool Gone() const { return m_gone.load(std::memory_order_acquire); }
    // Its name as the server has it ("Korvanel", or "Korvanel-01" when that was taken).
    const std::string& Name() const { return m_name; }

    // Registers "out" and "in" (once); false with the reason when JACK refuses.
    bool EnsurePorts(std::string& why);

    // Full names of other clients' MIDI ports: destinations (we write to them) or
    // sources (we read from them), in the server's order.
    std::vector<std::string> Ports(bool destinations);
    bool PortExists(const std::string& name);
    // Bumped whenever a port goes or the server shuts down; a cheap "look again".
    uint64_t PortEpoch() const { return m_portEpoch.load(std::memory_order_acquire); }

    // Connects "out" to destination, returning once the connection carries messages.
    // Connections are counted: the last Disconnect of a destination removes it, unless
    // it was there before our first Connect (someone else made it).
    bool Connect(const std::string& destination, std::string& why);
    void Disconnect(const std::string& destination);
    // Connects source to "in" (counted likewise).
    bool ConnectSource(const std::string& source, std::string& why);
    void DisconnectSource(const std::string& source);

    // Output queues.
    OutSlot* ClaimSlot();
    // Waits until what slot holds has been written and read by its destinations, then
    // frees the slot.
    void ReleaseSlot(OutSlot* slot);
    // Queues a message for the next cycle (dueSteadyUs 0) or for its frame.
    bool Queue(OutSlot& slot, const uint8_t* data, size_t size, int64_t dueSteadyUs);
    // Drops what slot holds with a future time, waiting (a cycle or two) until it is gone.
    void DropTimed(OutSlot& slot);
    // How far ahead of their time timed messages should be queued: two periods.
    int64_t LeadUs() const;

    // Input sinks (one per open input device).
    void AddSink(InSink sink, void* user);
    void RemoveSink(void* user);  // returns once the sink is no longer being called

    // Cycles completed so far.
    uint64_t Cycles() const { return m_cycles.load(std::memory_order_acquire); }
    bool WaitCycles(uint64_t from, uint64_t count, std::chrono::milliseconds timeout) const;

    jack_client_t* Raw() const { return m_client; }

    // One of our connections and how many open devices use it.
    struct Link {
        std::string port;
        int count = 0;
        bool foreign = false;  // there before we connected: left in place
    };

private:
    Client() = default;
    bool Open();
    static int Process(jack_nframes_t frames, void* arg);
    static void Shutdown(jack_status_t, const char*, void* arg);
    static void PortRegistered(jack_port_id_t, int registered, void* arg);
    void ProcessOutput(jack_nframes_t frames);
    void ProcessInput(jack_nframes_t frames);
    void Dispatch();
    bool WaitLive(const std::string& from, const std::string& to);
    bool Connected(const std::string& from, const std::string& to);
    uint32_t FrameAt(int64_t steadyUs);

    jack_client_t* m_client = nullptr;
    std::string m_name;
    std::atomic<bool> m_gone{false};
    std::atomic<uint64_t> m_portEpoch{0};
    std::atomic<uint64_t> m_cycles{0};
    std::atomic<jack_port_t*> m_out{nullptr};
    std::atomic<jack_port_t*> m_in{nullptr};
    std::array<OutSlot, kSlots> m_slots;
    jack_ringbuffer_t* m_inRing = nullptr;
    std::atomic<uint32_t> m_inDropped{0};

    std::mutex m_mutex;  // ports, connection counts
    std::vector<Link> m_destinations, m_sources;

    std::mutex m_mapMutex;  // the senders' time-to-frame line
    struct FrameMap {
        bool valid = false;
        jack_nframes_t baseFrame = 0;
        int64_t baseUs = 0;
        int64_t lastUs = 0;
        double offset = 0;  // frames at lastUs beyond the nominal rate's line
        double drift = 0;   // frames per microsecond beyond the nominal rate
    } m_map;

    std::mutex m_sinkMutex;  // held by the dispatcher while it calls sinks
    std::vector<std::pair<InSink, void*>> m_sinks;
    // The dispatcher waits on this; the callback posts it (sem_post never blocks).
    struct Semaphore;
    std::unique_ptr<Semaphore> m_wake;
};

}  // namespace korvanel::midi::jack
