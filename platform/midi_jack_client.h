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
// blocks; it reads the senders' lock-free queues and writes the input queue. Input is
// handed to the registered sinks on a dispatcher thread of our own, which also connects
// again a port of an open device that went away and came back under its name (JACK's
// notification thread only notes it). Everything else may be called from any thread.
// Nothing the callback can touch is freed while the client is active: a client whose
// server went away is closed but its memory is kept.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/frame_clock.h"
#include "platform/midi_queue.h"

namespace korvanel::midi::jack {

// One open output's queues: messages for the next cycle, and timed messages (stamped
// with their frame) in deadline order. The sender's lock is held only while a record is
// written, never while a sender waits for room.
struct OutSlot {
    // Messages sent at once are few; a cycle drains them all.
    static constexpr size_t kNowBytes = size_t{1} << 16;
    // Holds the look-ahead (LeadUs, 300 ms) of any song: 1 MiB is some 70,000 short
    // messages, over 200,000 a second, where a MIDI cable carries about 1,000 and a dense
    // file some thousands. Its pages are touched only as they fill.
    static constexpr size_t kTimedBytes = size_t{1} << 20;

    RecordQueue now{kNowBytes};
    RecordQueue timed{kTimedBytes};
    std::mutex sender;  // one writer of the queues at a time
    std::atomic<bool> used{false};
    // Set by a sender; the callback drops the timed queue, notes in firstUnsent the
    // first frame it did not send, and clears it.
    std::atomic<bool> discard{false};
    std::atomic<int64_t> firstUnsent{0};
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

    // Registers "out" and "in" (once); false with the reason when JACK refuses.
    bool EnsurePorts(std::string& why);

    // Full names of other clients' MIDI ports: destinations (we write to them) or
    // sources (we read from them), in the server's order.
    std::vector<std::string> Ports(bool destinations);
    bool PortExists(const std::string& name);
    // Bumped whenever a port or a client goes or the server shuts down; a cheap "look
    // again".
    uint64_t PortEpoch() const { return m_portEpoch.load(std::memory_order_acquire); }

    // Connects "out" to destination, returning once the connection carries messages.
    // Connections are counted: the last Disconnect of a destination removes it, unless
    // it was there before our first Connect (someone else made it). A counted connection
    // that is no longer there (its port went away and came back) is made again.
    bool Connect(const std::string& destination, std::string& why);
    void Disconnect(const std::string& destination);
    // Connects source to "in" (counted likewise).
    bool ConnectSource(const std::string& source, std::string& why);
    void DisconnectSource(const std::string& source);

    // The clock timed messages are due on: the server's frame counter at its nominal
    // rate, in microseconds, extended to 64 bits. Its origin makes it read the monotonic
    // clock (steady_clock) when the client was made; from there it runs with the audio
    // clock. Never goes back.
    int64_t ClockUs();

    // Output queues.
    OutSlot* ClaimSlot();
    // Waits until what slot holds has been written and read by its destinations (timed
    // messages not due by then are dropped), then frees the slot.
    void ReleaseSlot(OutSlot* slot);
    enum class Queued { Ok, Gone, TooLong, Full };
    // Queues a message for the next cycle (dueUs 0) or for frame FrameAt(dueUs) on
    // ClockUs. Waits, without a lock, while the queue is full (at most a second: Full).
    Queued Queue(OutSlot& slot, const uint8_t* data, size_t size, int64_t dueUs);
    // Drops slot's timed messages not yet sent, waiting (a cycle or two) until they are
    // gone; returns the ClockUs time before which every timed message was sent (those
    // due at or after it were dropped).
    int64_t DropTimed(OutSlot& slot);
    // How far ahead of their time timed messages should be queued: 300 ms, ahead of any
    // stall of a player thread without realtime priority (at least three periods).
    int64_t LeadUs() const;

    // Messages that reached "in" (or were sent to it) and were lost on the way: the
    // server's port buffer or our queue was full (the system was too busy). Counted since
    // the client was made; every input shares "in", so each loses them all.
    uint64_t InputLost() const { return m_inRing->Lost(); }

    // Input sinks (one per open input device).
    void AddSink(InSink sink, void* user);
    void RemoveSink(void* user);  // returns once the sink is no longer being called

    // Cycles completed so far.
    uint64_t Cycles() const { return m_cycles.load(std::memory_order_acquire); }
    bool WaitCycles(uint64_t from, uint64_t count, std::chrono::milliseconds timeout) const;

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
    static void ClientRegistered(const char* name, int registered, void* arg);
    static int GraphChanged(void* arg);
    void ProcessOutput(jack_nframes_t frames, int64_t start);
    void ProcessInput(jack_nframes_t frames);
    void Dispatch();
    void Reconnect();
    bool AddLink(std::vector<Link>& links, const std::string& port, bool toPort, std::string& why);
    void DropLink(std::vector<Link>& links, const std::string& port, bool toPort);
    bool WaitLive(const std::string& from, const std::string& to);
    bool Connected(const std::string& from, const std::string& to);

    jack_client_t* m_client = nullptr;
    std::string m_name;  // as the server has it ("Korvanel", or "Korvanel-01" when that was taken)
    std::atomic<bool> m_gone{false};
    std::atomic<uint64_t> m_portEpoch{0};
    std::atomic<uint64_t> m_cycles{0};
    std::atomic<jack_port_t*> m_out{nullptr};
    std::atomic<jack_port_t*> m_in{nullptr};
    std::unique_ptr<OutSlot[]> m_slots;     // kSlots of them
    std::unique_ptr<InputRing> m_inRing;    // stamped with the JACK time (us) of arrival
    std::atomic<uint32_t> m_outDropped{0};  // messages too long for a port buffer

    FrameClock m_clock;                    // set before the client is activated
    std::atomic<int64_t> m_cycleFrame{0};  // the current cycle's first frame (64 bits)
    std::atomic<int64_t> m_lastClockUs{0};

    std::mutex m_mutex;  // ports, connection counts
    std::vector<Link> m_destinations, m_sources;

    // Ports that appeared (JACK's notification thread adds, the dispatcher takes): a
    // connection of ours whose port came back under its name is made again.
    std::mutex m_appearedMutex;
    std::vector<jack_port_id_t> m_appeared;
    // The dispatcher's: ports that came back but could not be connected yet (a client
    // registers its ports before it is activated, and JACK connects only active ones).
    struct Comeback {
        std::string port;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Comeback> m_comebacks;

    std::mutex m_sinkMutex;  // held by the dispatcher while it calls sinks
    std::vector<std::pair<InSink, void*>> m_sinks;
    // The dispatcher waits on this; the callback posts it (sem_post never blocks).
    struct Semaphore;
    std::unique_ptr<Semaphore> m_wake;
};

}  // namespace korvanel::midi::jack
