// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seams of timed playback: where messages go (a sink with a lead time and a drop
// that tells which timed messages went), the clock they are due on, and the signal that
// wakes a scheduler's thread early.
//
// Plain C++ (no toolkit, no MIDI library). The clock is an interface so that tests
// advance time by hand.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <limits>
#include <mutex>

namespace korvanel::seq {

// Where the messages go. Called on the scheduler's thread, or by a caller holding the
// scheduler's lock.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // dueUs: the clock time the message is due at (a sink with a lead plays it then);
    // 0: at once. Timed messages come in time order.
    virtual void Short(uint32_t msg, int64_t dueUs) = 0;
    virtual void Long(const uint8_t* data, size_t size, int64_t dueUs) = 0;
    // How long before its time a message is to be given (a device that plays messages
    // at their own times wants them early); 0: at its time, untimed.
    virtual int64_t LeadUs() const { return 0; }
    // Drops the timed messages not yet played. Returns the boundary: every one due
    // before it has been played, every one due at or after it was dropped.
    virtual int64_t DropPending() { return std::numeric_limits<int64_t>::max(); }
    // True once the device is gone: the song stops as after a stop request.
    virtual bool Failed() const { return false; }
};

// Wakes a waiting scheduler thread before its deadline (a command changed what is due).
// A notification given while nobody waits is kept for the next wait.
class WakeSignal {
public:
    void Notify()
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending = true;
        }
        m_condition.notify_all();
    }
    // For clocks: the lock, the condition and the pending flag (read and cleared under
    // the lock).
    std::mutex& Mutex() { return m_mutex; }
    std::condition_variable& Condition() { return m_condition; }
    bool& PendingLocked() { return m_pending; }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_pending = false;
};

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowUs() = 0;
    // Waits until NowUs() >= deadlineUs (kNever: until woken); false when woken first
    // (the notification is then taken).
    virtual bool WaitUntil(int64_t deadlineUs, WakeSignal& wake) = 0;
};

// The monotonic clock; waits are absolute (condition variable on CLOCK_MONOTONIC).
class SteadyClock final : public Clock {
public:
    int64_t NowUs() override;
    bool WaitUntil(int64_t deadlineUs, WakeSignal& wake) override;
};

// Waits on the monotonic clock for what remains until deadlineUs of another clock, as
// read by now(), reading it again on waking (a device's audio clock does not run
// quite at the monotonic clock's rate).
template <class Now>
bool WaitOnSteadyClock(Now now, int64_t deadlineUs, WakeSignal& wake)
{
    std::unique_lock lock(wake.Mutex());
    for (;;) {
        if (wake.PendingLocked()) {
            wake.PendingLocked() = false;
            return false;
        }
        if (deadlineUs == kNever) {
            wake.Condition().wait(lock);
            continue;
        }
        const int64_t remaining = deadlineUs - now();
        if (remaining <= 0) return true;
        wake.Condition().wait_until(lock, std::chrono::steady_clock::now() + std::chrono::microseconds(remaining));
    }
}

}  // namespace korvanel::seq
