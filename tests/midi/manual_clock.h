// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A clock the test advances by hand, for the scheduler and its thread: NowUs is what
// the test set; a wait returns when the test advances past its deadline or the signal
// wakes it. WaitIdle lets the test wait until the scheduling thread has done all that
// is due and waits again, so a threaded run is as deterministic as a direct one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "quilmo/schedule.h"

namespace miditest {

class ManualClock final : public korvanel::seq::Clock {
public:
    explicit ManualClock(int64_t startUs = 1'000'000) : m_now(startUs) {}

    int64_t NowUs() override { return m_now.load(); }

    bool WaitUntil(int64_t deadlineUs, korvanel::seq::WakeSignal& wake) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting = &wake;
            m_deadline = deadlineUs;
            m_deadlines.push_back(deadlineUs);
        }
        m_idle.notify_all();
        bool woken = false;
        {
            std::unique_lock lock(wake.Mutex());
            wake.Condition().wait(lock, [&] { return wake.PendingLocked() || m_now.load() >= deadlineUs; });
            woken = wake.PendingLocked();
            wake.PendingLocked() = false;
        }
        std::lock_guard lock(m_mutex);
        m_waiting = nullptr;
        return !woken;
    }

    void AdvanceTo(int64_t us)
    {
        m_now.store(std::max(us, m_now.load()));
        std::lock_guard lock(m_mutex);
        if (!m_waiting) return;
        std::lock_guard wakeLock(m_waiting->Mutex());
        m_waiting->Condition().notify_all();
    }
    void Advance(int64_t us) { AdvanceTo(NowUs() + us); }

    // True once a thread waits for a time still ahead with no wake-up pending; false
    // when none does so within a long guard time (the thread has ended, or hangs).
    bool WaitIdle()
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::seconds(20), [&] {
            if (!m_waiting || m_deadline <= m_now.load()) return false;
            std::lock_guard wakeLock(m_waiting->Mutex());
            return !m_waiting->PendingLocked();
        });
    }

    std::vector<int64_t> Deadlines()
    {
        std::lock_guard lock(m_mutex);
        return m_deadlines;
    }

private:
    std::atomic<int64_t> m_now;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    korvanel::seq::WakeSignal* m_waiting = nullptr;
    int64_t m_deadline = 0;
    std::vector<int64_t> m_deadlines;
};

}  // namespace miditest
