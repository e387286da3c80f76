// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/synth_lane.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace korvanel::synth {
namespace {

// Carries timed records from one sender to the render thread through a ring of bytes. Two counters
// that only grow place them: Queue copies a record in and then advances m_write, while ApplyDue
// and Drop read with Peek and advance m_read with Pop. m_access admits one of those two at a time
// and guards the applied times behind Drop's boundary.
constexpr size_t kAlign = 8;

size_t Padded(size_t size)
{
    return (size + kAlign - 1) / kAlign * kAlign;
}

}  // namespace

// The capacity is a multiple of 8 and at least 64 bytes, so an end too short for a 16-byte header
// is exactly 8 bytes.
TimedLane::TimedLane(size_t capacityBytes)
    : m_capacity(std::max(Padded(capacityBytes), 4 * sizeof(Header))),
      m_ring(std::make_unique_for_overwrite<uint8_t[]>(m_capacity))
{}

TimedLane::Push TimedLane::Queue(int64_t dueUs, const uint8_t* data, size_t size)
{
    if (size == 0) return Push::Queued;
    if (size > MaxMessage(m_capacity)) return Push::TooLong;
    const size_t need = sizeof(Header) + Padded(size);
    uint64_t write = m_write.load(std::memory_order_relaxed);
    const uint64_t read = m_read.load(std::memory_order_acquire);
    // A record never wraps: when it does not fit before the ring's end, it starts over
    // at the beginning and the end is skipped (marked when a header fits there).
    const size_t tail = m_capacity - write % m_capacity;
    // With a 64-byte ring and write at 48, a 3-byte message needs 16 + 8 = 24 but the tail is 16:
    // the skip is 16, and 40 bytes must be free.
    const size_t skip = tail < need ? tail : 0;
    if (m_capacity - (write - read) < skip + need) return Push::Full;
    if (skip) {
        if (skip >= sizeof(Header)) {
            const Header mark{0, 0, kSkip};
            std::memcpy(&m_ring[write % m_capacity], &mark, sizeof mark);
        }
        write += skip;
    }
    const Header header{dueUs, static_cast<uint32_t>(size), kMessage};
    uint8_t* at = &m_ring[write % m_capacity];
    std::memcpy(at, &header, sizeof header);
    std::memcpy(at + sizeof header, data, size);
    // One store publishes the whole record (and the skip before it).
    m_write.store(write + need, std::memory_order_release);
    return Push::Queued;
}

// Consumes skipped ends but no message; bytes points into the ring and holds until Pop, after
// which the sender may overwrite it.
bool TimedLane::Peek(Header& header, const uint8_t*& bytes)
{
    for (;;) {
        uint64_t read = m_read.load(std::memory_order_relaxed);
        const uint64_t write = m_write.load(std::memory_order_acquire);
        if (read == write) return false;
        const size_t offset = read % m_capacity, tail = m_capacity - offset;
        if (tail >= sizeof(Header)) {
            std::memcpy(&header, &m_ring[offset], sizeof header);
            if (header.kind == kMessage) {
                bytes = &m_ring[offset + sizeof header];
                return true;
            }
        }
        // A skipped end (marked, or too short for a header): the record is at the start.
        m_read.store(read + tail, std::memory_order_release);
    }
}

void TimedLane::Pop(const Header& header)
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    m_read.store(read + sizeof(Header) + Padded(header.size), std::memory_order_release);
}

bool TimedLane::ApplyDue(int64_t beforeUs, ApplyFn apply, void* context)
{
    int idle = kIdle;
    if (!m_access.compare_exchange_strong(idle, kRender, std::memory_order_acquire)) return false;
    Header header;
    const uint8_t* bytes = nullptr;
    bool more = false;
    // Stops at the first message not yet due, so one queued behind it waits even if its own time
    // is earlier.
    while ((more = Peek(header, bytes)) && header.dueUs < beforeUs) {
        apply(context, bytes, header.size);
        m_lastAppliedUs = header.dueUs;
        Pop(header);
    }
    m_appliedBeforeUs = std::max(m_appliedBeforeUs, beforeUs);
    m_access.store(kIdle, std::memory_order_release);
    return !more;
}

void TimedLane::TakeAccess()
{
    int idle = kIdle;
    while (!m_access.compare_exchange_weak(idle, kDropping, std::memory_order_acquire)) {
        // A failed exchange leaves the holder's value in idle; unless reset, the next try could
        // match kRender and take the lane from under the render thread.
        idle = kIdle;
        std::this_thread::yield();
    }
}

int64_t TimedLane::Drop(ApplyFn apply, void* context)
{
    TakeAccess();
    int64_t firstDropped = INT64_MAX;
    Header header;
    const uint8_t* bytes = nullptr;
    while (Peek(header, bytes)) {
        if (header.dueUs <= m_lastAppliedUs)
            apply(context, bytes, header.size);
        else
            firstDropped = std::min(firstDropped, header.dueUs);
        Pop(header);
    }
    // If blocks were applied up to 1200 and the last message was due at 1000, a queued 1100 is
    // dropped and lowers the boundary to 1100.
    const int64_t boundary = std::min(m_appliedBeforeUs, firstDropped);
    m_access.store(kIdle, std::memory_order_release);
    return boundary;
}

void TimedLane::Reset(int64_t nowUs)
{
    TakeAccess();
    m_appliedBeforeUs = nowUs;
    m_lastAppliedUs = INT64_MIN;
    m_access.store(kIdle, std::memory_order_release);
}

}  // namespace korvanel::synth
