// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/midi_queue.h"

#include <algorithm>
#include <cstring>

namespace korvanel::midi {

// Raising the capacity to at least one header keeps the subtraction in Fits from wrapping below
// zero.
RecordQueue::RecordQueue(size_t capacity)
    : m_capacity(std::max(capacity, kHeaderBytes)),
      // Left uninitialised: a large queue's pages are only touched once used.
      m_bytes(std::make_unique_for_overwrite<uint8_t[]>(m_capacity))
{}

void RecordQueue::CopyIn(uint64_t at, const void* from, size_t size)
{
    // The copy is split where the ring ends. With a capacity of 100, 12 bytes at position 295
    // start at offset 95: 5 go there and 7 to the front. Without a wrap the second copy has length
    // 0. size must not exceed the capacity.
    const size_t offset = static_cast<size_t>(at % m_capacity);
    const size_t first = std::min(size, m_capacity - offset);
    const auto* src = static_cast<const uint8_t*>(from);
    std::memcpy(m_bytes.get() + offset, src, first);
    std::memcpy(m_bytes.get(), src + first, size - first);
}

void RecordQueue::CopyOut(uint64_t at, void* to, size_t size) const
{
    const size_t offset = static_cast<size_t>(at % m_capacity);
    const size_t first = std::min(size, m_capacity - offset);
    auto* dest = static_cast<uint8_t*>(to);
    std::memcpy(dest, m_bytes.get() + offset, first);
    std::memcpy(dest + first, m_bytes.get(), size - first);
}

bool RecordQueue::Push(int64_t stamp, const uint8_t* body, size_t size)
{
    // A record refused here can never fit, while one refused for lack of room below may fit after
    // the consumer has removed some.
    if (!Fits(size)) return false;
    const uint64_t written = m_written.load(std::memory_order_relaxed);
    const uint64_t read = m_read.load(std::memory_order_acquire);  // its bytes are free from here
    const size_t total = kHeaderBytes + size;
    // Both positions only grow, so their difference is the bytes in use. With capacity 100,
    // written 295 and read 215, 20 are free: a body of 8 just fits, one of 9 does not.
    if (m_capacity - (written - read) < total) return false;
    uint8_t header[kHeaderBytes];
    const uint32_t size32 = static_cast<uint32_t>(size);
    std::memcpy(header, &stamp, sizeof stamp);
    std::memcpy(header + sizeof stamp, &size32, sizeof size32);
    CopyIn(written, header, sizeof header);
    if (size) CopyIn(written + kHeaderBytes, body, size);
    // The release pairs with the acquire in Peek and must come after both copies, or the consumer
    // could see bytes not yet written.
    m_written.store(written + total, std::memory_order_release);
    return true;
}

bool RecordQueue::Peek(Header& header) const
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    const uint64_t available = m_written.load(std::memory_order_acquire) - read;
    if (available < kHeaderBytes) return false;
    uint8_t bytes[kHeaderBytes];
    CopyOut(read, bytes, sizeof bytes);
    // Filled locally, so the caller's header stays unchanged when the result is false.
    Header h;
    std::memcpy(&h.stamp, bytes, sizeof h.stamp);
    std::memcpy(&h.size, bytes + sizeof h.stamp, sizeof h.size);
    if (available < kHeaderBytes + size_t{h.size}) return false;
    header = h;
    return true;
}

void RecordQueue::Pop(const Header& header, uint8_t* out)
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    if (header.size) CopyOut(read + kHeaderBytes, out, header.size);
    // Stored only after the body is copied out, since the producer may overwrite these bytes as
    // soon as it sees the new position.
    m_read.store(read + kHeaderBytes + header.size, std::memory_order_release);
}

void RecordQueue::Skip(const Header& header)
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    m_read.store(read + kHeaderBytes + header.size, std::memory_order_release);
}

void RecordQueue::Clear(Header* first)
{
    // Up to one reading of the write position: whole records only, as the producer
    // publishes nothing else.
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    const uint64_t written = m_written.load(std::memory_order_acquire);
    if (first && written - read >= kHeaderBytes) {
        uint8_t bytes[kHeaderBytes];
        CopyOut(read, bytes, sizeof bytes);
        std::memcpy(&first->stamp, bytes, sizeof first->stamp);
        std::memcpy(&first->size, bytes + sizeof first->stamp, sizeof first->size);
    }
    m_read.store(written, std::memory_order_release);
}

bool RecordQueue::Empty() const
{
    // On the consumer's thread false holds until it removes records; on the producer's, true holds
    // until it pushes.
    return m_read.load(std::memory_order_acquire) == m_written.load(std::memory_order_acquire);
}

}  // namespace korvanel::midi
