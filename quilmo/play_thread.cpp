// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/play_thread.h"

#include "quilmo/realtime.h"

namespace korvanel::seq {

// Drives the scheduler from a separate thread: Loop sends what is due, publishes the timeline and
// waits, until the song ends, the scheduler fails or Stop breaks in. Publishing before the thread
// starts lets an immediate position poll see the started song.
void PlayThread::Run(Finished finished, bool realtime)
{
    {
        std::lock_guard lock(m_mutex);
        Publish();
    }
    m_thread = std::thread(
        [this, finished = std::move(finished), realtime]() mutable { Loop(std::move(finished), realtime); });
}

void PlayThread::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's, skips the scheduler and goes on to the join.
        if (!m_stopping) {
            m_stopping = true;
            // A song that ended (or whose device went) has left the device as it is.
            if (!m_done) m_scheduler.Stop();
            Publish();
        }
    }
    m_wake.Notify();
    if (m_thread.joinable()) m_thread.join();
}

// Runs on the scheduling thread.
void PlayThread::Loop(Finished finished, bool realtime)
{
    if (realtime) RaiseToRealtime();
    Outcome outcome = Outcome::Stopped;
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const std::optional<int64_t> next = m_scheduler.Process(m_clock.NowUs());
            Publish();
            if (m_scheduler.Failed()) {
                outcome = Outcome::Failed;
                break;
            }
            if (m_scheduler.Ended()) {
                outcome = Outcome::Ended;
                break;
            }
            // The lock is given up for the wait so that Control and Stop can get in.
            lock.unlock();
            m_clock.WaitUntil(next.value_or(kNever), m_wake);
            lock.lock();
        }
        // Set under the lock, so later commands leave the scheduler alone.
        m_done = true;
    }
    if (finished) finished(outcome);
}

void PlayThread::Publish()
{
    std::lock_guard lock(m_publishedMutex);
    m_published = m_scheduler.GetTimeline();
}

}  // namespace korvanel::seq
