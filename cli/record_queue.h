// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hand-over from the MIDI input's callback thread to korvanel-cli record's main
// thread: the callback pushes each received block, the main thread takes them all in
// arrival order. Unbounded, so nothing is ever dropped here.
//
// With through on, the callback also passes each message on to the output at once, on
// the back end's thread: the main thread's wake-up is then not in the way of the echo.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "interfaces/quilmo.h"
#include "platform/midi.h"
#include "record/recorder.h"

namespace korvanel::cli {

struct ReceivedBlock {
    uint32_t time;     // ms since the input started
    uint32_t message;  // packed short message as received
};

class RecordQueue {
public:
    explicit RecordQueue(bool through) : m_through(through) {}

    // The input callback (MidiInProc): instance is the queue. Called on the back end's
    // thread for data, on the opening/closing thread for MIM_OPEN and MIM_CLOSE.
    static void Callback(HMIDIIN, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2)
    {
        auto* queue = reinterpret_cast<RecordQueue*>(instance);
        if (msg == MIM_LOST) {
            queue->m_lost.store(true);
            queue->m_ready.notify_one();
            return;
        }
        if (msg != MIM_DATA) return;
        if (queue->m_through) {
            // The bytes passed on do not depend on the recording's state.
            const ReceivedMessage echo = ConvertReceived(uint32_t(param2), uint32_t(param1), 0);
            MIDIOutDirectData(echo.status, echo.data1, echo.data2);
        }
        {
            std::lock_guard lock(queue->m_mutex);
            queue->m_blocks.push_back({uint32_t(param2), uint32_t(param1)});
        }
        queue->m_ready.notify_one();
    }

    // Moves every waiting block into out (cleared first), waiting up to timeout for
    // the first one. Main thread.
    void TakeAll(std::vector<ReceivedBlock>& out, std::chrono::milliseconds timeout)
    {
        out.clear();
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, timeout, [this] { return !m_blocks.empty(); });
        out.assign(m_blocks.begin(), m_blocks.end());
        m_blocks.clear();
    }

    // The input device went away (MIM_LOST): nothing more arrives.
    bool Lost() const { return m_lost.load(); }

private:
    const bool m_through;
    std::atomic<bool> m_lost{false};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<ReceivedBlock> m_blocks;
};

}  // namespace korvanel::cli
