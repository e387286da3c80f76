// JACK-specific parts of the device layer: asking whether a server runs without ever
// starting one, keeping libjack's own messages off standard error, and waiting until a
// new output connection carries messages.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

void JackSilent(const char*) {}

std::mutex g_probeMutex;             // guards the probe's opening
std::atomic<jack_client_t*> g_probe{nullptr};  // never closed once open

// The probe client, opened on first use; nullptr while no server answers. Called with
// g_probeMutex held.
jack_client_t* ProbeLocked()
{
    // The first client that answers is kept (idle, without ports) for the rest of the
    // run: libjack 1.9.21 can hang in jack_client_close right after jack_client_open
    // while other clients come and go, and whether a server runs is asked at every start.
    if (jack_client_t* probe = g_probe.load()) return probe;
    QuietJackMessages();
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("Korvanel-probe", JackNoStartServer, &status);
    g_probe.store(probe);
    return probe;
}

// Our ports connected to port in the graph the server runs now. The client side of
// libjack reads the connections from the server's current graph, which takes in a new
// connection only at the start of a cycle.
std::vector<std::string> OwnLiveConnections(const std::string& port)
{
    std::lock_guard lock(g_probeMutex);
    jack_client_t* probe = ProbeLocked();
    if (!probe) return {};
    jack_port_t* target = jack_port_by_name(probe, port.c_str());
    if (!target) return {};
    std::vector<std::string> own;
    if (const char** names = jack_port_get_all_connections(probe, target)) {
        for (const char** n = names; *n; ++n)
            if (IsOwnPort(*n)) own.emplace_back(*n);
        jack_free(names);
    }
    std::sort(own.begin(), own.end());
    return own;
}

// One output open at a time in this process, so that a connection of ours that appears
// while one waits is the one it made.
std::mutex g_openSerial;

}  // namespace

void QuietJackMessages()
{
    // libjack prints every failed connection attempt; the layer reports its own words.
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(JackSilent);
        jack_set_info_function(JackSilent);
    });
}

bool JackServerRunning()
{
    std::lock_guard lock(g_probeMutex);
    return ProbeLocked() != nullptr;
}

JackConnectionWait::JackConnectionWait(std::string destination)
    : m_serial(g_openSerial), m_destination(std::move(destination)), m_before(OwnLiveConnections(m_destination))
{
}

JackConnectionWait::~JackConnectionWait() = default;

bool JackConnectionWait::Wait(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<std::string> now = OwnLiveConnections(m_destination);
        for (const std::string& name : now)
            if (!std::binary_search(m_before.begin(), m_before.end(), name)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // A JACK period is 1 to 50 ms; the switch comes at the start of the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint32_t JackCycleFrame()
{
    // The server's frame counter lives in shared memory: reading it costs no request,
    // so the senders' threads may call this at every message.
    jack_client_t* probe = g_probe.load();
    return probe ? jack_last_frame_time(probe) : 0;
}

void JackWaitCycles(uint32_t frame, std::chrono::milliseconds timeout)
{
    jack_client_t* probe = g_probe.load();
    if (!probe) return;
    // Sent during cycle C, a message leaves our port in cycle C or C+1 and is read by
    // its destination in that same cycle; once cycle C+2 has begun it is there.
    const uint32_t period = jack_get_buffer_size(probe);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (static_cast<uint32_t>(jack_last_frame_time(probe) - frame) < 2 * period &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace korvanel::midi
