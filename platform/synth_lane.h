// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sender's timed messages on their way to the built-in synthesizer's render thread:
// a single-producer, single-consumer ring of whole records (due time, bytes), in the
// order they were handed over. Plain C++: no FluidSynth, no allocation after the
// constructor, no lock the render thread waits on.
//
// Threads: Push and Drop on the sender's thread (one at a time: the caller serialises
// them); ApplyDue on the render thread. The consumer's side of the ring passes between
// the render thread and Drop through one atomic word: the render thread never waits for
// it (it skips the lane for one block while a drop holds it); Drop spins until the render
// thread has left the lane, which takes one block's messages at most.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvanel::synth {

// Applies one message (1 to 3 bytes, or F0 ... F7) to the synthesizer.
using ApplyFn = void (*)(void* context, const uint8_t* data, size_t size);

class TimedLane {
public:
    static constexpr size_t kDefaultCapacity = 256 * 1024;
    // Longer messages are never queued (Push says TooLong): a quarter of the ring.
    static size_t MaxMessage(size_t capacity) { return capacity / 4; }

    explicit TimedLane(size_t capacityBytes = kDefaultCapacity);
    TimedLane(const TimedLane&) = delete;
    TimedLane& operator=(const TimedLane&) = delete;

    enum class Push { Queued, Full, TooLong };
    // Sender: queues a message due at dueUs; Full when the ring has no room now (the
    // render thread frees it as time passes).
    Push Queue(int64_t dueUs, const uint8_t* data, size_t size);

    // Render thread, at a block's start: applies every queued message due before
    // beforeUs, in order (beforeUs never goes back). Returns true when the ring is empty
    // afterwards; false also when a drop holds the lane (nothing applied this block).
    bool ApplyDue(int64_t beforeUs, ApplyFn apply, void* context);

    // Sender: removes every queued message and returns the time B such that every message
    // handed over and due before B has been applied and every one due at or after B is
    // gone. A message left behind with the same due time as one already applied (a group
    // split between two blocks) is applied at once, so that a group never straddles B.
    int64_t Drop(ApplyFn apply, void* context);

    // Sender, on a lane nobody uses: starts afresh; nothing has been applied before nowUs.
    void Reset(int64_t nowUs);

private:
    struct Header {
        int64_t dueUs;
        uint32_t size;
        uint32_t kind;  // kMessage, or kSkip: the rest of the ring up to its end is unused
    };
    static constexpr uint32_t kMessage = 0, kSkip = 1;
    static constexpr int kIdle = 0, kRender = 1, kDropping = 2;

    // Consumer side (whoever holds m_access): the record at the read position, if any.
    bool Peek(Header& header, const uint8_t*& bytes);
    void Pop(const Header& header);
    void TakeAccess();

    size_t m_capacity;
    std::unique_ptr<uint8_t[]> m_ring;
    std::atomic<uint64_t> m_write{0};  // bytes ever written; published once per whole record
    std::atomic<uint64_t> m_read{0};   // bytes ever consumed
    std::atomic<int> m_access{kIdle};  // who holds the consumer's side
    // Held with the consumer's side: what the last applied messages were.
    int64_t m_appliedBeforeUs = 0;
    int64_t m_lastAppliedUs = INT64_MIN;
};

}  // namespace korvanel::synth
