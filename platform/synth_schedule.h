// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sender's timed messages to the built-in synthesizer (an open output device 0).
// Each message is applied just before the 64-frame block nearest to its due time on
// BuiltinSynth::ClockUs, in the order handed over; the render thread takes them from a
// queue of the schedule's own (synth_lane.h) and never waits for a sender.
//
// Threads: any; calls on one schedule are kept apart by its own lock.
// Error policy: SendAt says false when the queue stayed full for a second (nothing
// renders: the audio output has stopped); the caller words it.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/synth.h"

namespace korvanel {

struct SynthLaneSlot;

class SynthSchedule {
public:
    // What is still queued plays at its time; then the queue serves another schedule.
    ~SynthSchedule();
    SynthSchedule(const SynthSchedule&) = delete;
    SynthSchedule& operator=(const SynthSchedule&) = delete;

    // Queues a message due at dueUs (on the synth's clock); one due already applies at
    // the next block. A system exclusive message longer than the queue takes (64 KiB) is
    // applied at once.
    bool SendAt(const uint8_t* data, size_t size, int64_t dueUs);

    // Removes what is still queued; returns the time before which every message handed
    // over was applied (every one due at or after it was removed).
    int64_t DropPending();

private:
    friend class BuiltinSynth;
    SynthSchedule(BuiltinSynth::Impl& synth, SynthLaneSlot& slot);
    BuiltinSynth::Impl& m_synth;
    SynthLaneSlot& m_slot;
    std::mutex m_mutex;
};

}  // namespace korvanel
