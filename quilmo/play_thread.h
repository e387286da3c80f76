// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a Scheduler on a thread of its own: it hands over what is due, waits on the
// clock until the next message is due (or a command wakes it), and publishes where the
// song is.
//
// Threads: the scheduling thread sends; the commands (Control, Stop) come from any
// other thread and run under the scheduler's lock, so each has taken effect when it
// returns. The published timeline has a lock of its own that no send is made under,
// so a position poll never waits behind a burst of messages.
#include <functional>
#include <mutex>
#include <thread>

#include "quilmo/scheduler.h"

namespace korvanel::seq {

class PlayThread {
public:
    enum class Outcome { Ended, Stopped, Failed };
    // Called on the scheduling thread as it finishes, before Stop returns.
    using Finished = std::function<void(Outcome)>;

    PlayThread(Scheduler& scheduler, Clock& clock) : m_scheduler(scheduler), m_clock(clock) {}
    ~PlayThread() { Stop(); }
    PlayThread(const PlayThread&) = delete;
    PlayThread& operator=(const PlayThread&) = delete;

    // Starts the thread (the scheduler has been started). With realtime the thread asks
    // for a realtime priority and goes on without when the system refuses.
    void Run(Finished finished, bool realtime);

    // Runs action(scheduler, clock time now) under the lock, then wakes the thread.
    template <class Action>
    void Control(Action action)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping && !m_done) action(m_scheduler, m_clock.NowUs());
            Publish();
        }
        m_wake.Notify();
    }

    // Takes back what went ahead, leaves the device neutral and joins the thread.
    // Harmless when the song has ended or the thread never ran.
    void Stop();

    Timeline Published() const
    {
        std::lock_guard lock(m_publishedMutex);
        return m_published;
    }

private:
    void Loop(Finished finished, bool realtime);
    void Publish();

    Scheduler& m_scheduler;
    Clock& m_clock;
    WakeSignal m_wake;
    std::mutex m_mutex;  // the scheduler's lock
    bool m_stopping = false;
    bool m_done = false;  // the thread has left its loop
    mutable std::mutex m_publishedMutex;
    Timeline m_published;
    std::thread m_thread;
};

}  // namespace korvanel::seq
