// SPDX-License-Identifier: GPL-3.0-or-later
// Threads: the announcer's own reads the sequencer and calls the watches; watches are
// added and removed from any thread. The sequencer handle is used under m_mutex only.
#include "platform/alsa_announce.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi_internal.h"

namespace korvanel::midi::alsa {

// Tells callers when an ALSA sequencer device they watch disappears. WatchDevice opens one shared
// Announcer on first need and registers a callback with it; the DeviceWatch it returns unregisters
// that callback on destruction. The announcer's thread sleeps in poll, turns exit events from the
// system's announce port into announcements and hands them to Dispatch, which takes out the
// matching callbacks and calls them. Where both locks are held, m_dispatch is taken before
// m_mutex.
class Announcer {
public:
    // Null when the sequencer refuses our client (why says so).
    static std::shared_ptr<Announcer> Open(std::string& why);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // The new watch's id, or 0 when the device has gone already.
    uint64_t Add(SeqAddress address, std::function<void()> gone);
    void Remove(uint64_t id);

private:
    Announcer(snd_seq_t* seq, int wake) : m_seq(seq), m_wake(wake) {}
    void Run();
    void Dispatch(const std::vector<Announcement>& announcements);

    snd_seq_t* m_seq;
    int m_wake;
    std::thread m_thread;
    std::mutex m_mutex;     // m_seq, m_watch, m_calls
    std::mutex m_dispatch;  // held while watches are called
    PortWatch m_watch;
    std::map<uint64_t, std::function<void()>> m_calls;
    // Starts at 1 because Add returns 0 for a device that has already gone.
    uint64_t m_next = 1;
};

std::shared_ptr<Announcer> Announcer::Open(std::string& why)
{
    snd_seq_t* seq = nullptr;
    // Non-blocking, so that Run can drain the queue until -EAGAIN without waiting for events while
    // it holds m_mutex.
    int error = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (error < 0) {
        why = std::string("the ALSA sequencer refused a client: ") + snd_strerror(error);
        return nullptr;
    }
    snd_seq_set_client_name(seq, kClientName);
    const int port = snd_seq_create_simple_port(seq, "announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    error = port < 0 ? port : snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    const int wake = error < 0 ? -1 : eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (error < 0 || wake < 0) {
        why = std::string("the ALSA sequencer does not announce its ports to us: ") +
              (error < 0 ? snd_strerror(error) : "no event file");
        snd_seq_close(seq);
        return nullptr;
    }
    std::shared_ptr<Announcer> announcer(new Announcer(seq, wake));
    // The thread gets a raw pointer: a shared_ptr held by it would keep the announcer alive, and
    // the destructor that stops the thread would never run.
    announcer->m_thread = std::thread([raw = announcer.get()] { raw->Run(); });
    return announcer;
}

Announcer::~Announcer()
{
    const uint64_t one = 1;
    // Makes m_wake readable, which ends the poll in Run. The handles are closed only after the
    // join, because the thread uses both.
    [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    snd_seq_close(m_seq);
    close(m_wake);
}

uint64_t Announcer::Add(SeqAddress address, std::function<void()> gone)
{
    std::lock_guard lock(m_mutex);
    // Asked after the watch is in place: a device that goes later is announced, and one
    // that went before is not there now.
    const uint64_t id = m_next++;
    m_watch.Add(id, address);
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    if (snd_seq_get_any_port_info(m_seq, address.client, address.port, info) < 0) {
        m_watch.Remove(id);
        return 0;
    }
    m_calls.emplace(id, std::move(gone));
    return id;
}

void Announcer::Remove(uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        m_watch.Remove(id);
        m_calls.erase(id);
    }
    // A callback that Dispatch has already taken out of m_calls may still be running; this waits
    // until it has returned. m_mutex has to be released first, since Dispatch locks it while
    // holding m_dispatch. A callback must not reach this line on its own thread, which already
    // holds m_dispatch.
    std::lock_guard waitForCalls(m_dispatch);
}

void Announcer::Run()
{
    // Slot 0 is the wake file; the sequencer's descriptors follow from slot 1.
    std::vector<pollfd> polled(1, pollfd{m_wake, POLLIN, 0});
    {
        std::lock_guard lock(m_mutex);
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        polled.resize(1 + static_cast<size_t>(std::max(count, 0)));
        snd_seq_poll_descriptors(m_seq, polled.data() + 1, static_cast<unsigned>(polled.size() - 1), POLLIN);
    }
    std::vector<Announcement> announcements;
    for (;;) {
        if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
        if (polled[0].revents != 0) return;
        announcements.clear();
        {
            std::lock_guard lock(m_mutex);
            snd_seq_event_t* event = nullptr;
            // Until it says -EAGAIN (nothing more); -ENOSPC (events were lost while we
            // were slow) goes on reading what came after.
            for (int got; (got = snd_seq_event_input(m_seq, &event)) >= 0 || got == -ENOSPC;) {
                if (got < 0 || !event) continue;
                Announcement a;
                if (event->type == SND_SEQ_EVENT_PORT_EXIT) a.kind = Announcement::PortExit;
                if (event->type == SND_SEQ_EVENT_CLIENT_EXIT) a.kind = Announcement::ClientExit;
                a.address = {event->data.addr.client, event->data.addr.port};
                if (a.kind != Announcement::Other) announcements.push_back(a);
            }
        }
        Dispatch(announcements);
    }
}

void Announcer::Dispatch(const std::vector<Announcement>& announcements)
{
    if (announcements.empty()) return;
    // Locked before any callback leaves m_calls and held until the last one returns, so Remove
    // cannot miss one that is in between.
    std::lock_guard dispatching(m_dispatch);
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        for (const Announcement& a : announcements) {
            for (const uint64_t id : m_watch.Ended(a)) {
                if (auto call = m_calls.find(id); call != m_calls.end()) {
                    // Moved out and erased, so a watch is called at most once, even when a port's
                    // exit is followed by its client's.
                    calls.push_back(std::move(call->second));
                    m_calls.erase(call);
                }
            }
        }
    }
    // m_mutex is free by now, so watches can be added while a callback runs.
    for (auto& call : calls) call();
}

namespace {

std::mutex g_mutex;
std::shared_ptr<Announcer> g_announcer;  // kept for the run once made

}  // namespace

DeviceWatch::~DeviceWatch()
{
    // Once this returns, the callback has finished or will never run.
    m_announcer->Remove(m_id);
}

WatchResult WatchDevice(SeqAddress address, std::function<void()> gone)
{
    WatchResult result;
    std::shared_ptr<Announcer> announcer;
    {
        std::lock_guard lock(g_mutex);
        // A failed open leaves this null, so the next call tries again.
        if (!g_announcer) g_announcer = Announcer::Open(result.why);
        announcer = g_announcer;
    }
    if (!announcer) return result;
    // From here on the callback may run on the announcer's thread, even before the caller has
    // received the watch.
    const uint64_t id = announcer->Add(address, std::move(gone));
    if (id == 0) {
        result.gone = true;
        return result;
    }
    result.watch = std::make_unique<DeviceWatch>(std::move(announcer), id);
    return result;
}

}  // namespace korvanel::midi::alsa
