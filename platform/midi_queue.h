// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A queue of records between two threads: one producer, one consumer, no lock, no wait
// and no allocation after construction, so a realtime thread (JACK's process callback)
// can be either end. A record is a header (a 64-bit stamp, free for the user: a frame,
// a time) and a body of bytes; both lie in one byte ring, and either may be split across
// its end.
//
// The producer publishes a record with one store of its write position, after all of
// its bytes; the consumer still takes a record only when the bytes it can see cover
// header and body, so a record is never read before it is whole.
//
// Threads: Push and Fits on the producer's thread, Peek, Pop, Skip and Clear on the
// consumer's (Clear also on any thread once no consumer runs any more), Empty anywhere.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvanel::midi {

class RecordQueue {
public:
    static constexpr size_t kHeaderBytes = sizeof(int64_t) + sizeof(uint32_t);

    struct Header {
        int64_t stamp = 0;
        uint32_t size = 0;  // of the body
    };

    // capacity: bytes of the ring, headers included (any size of at least one header).
    explicit RecordQueue(size_t capacity);
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Whether a record with a body of size bytes fits the empty queue.
    bool Fits(size_t size) const { return size <= m_capacity - kHeaderBytes; }

    // Appends a record; false, with nothing written, while there is no room for it.
    bool Push(int64_t stamp, const uint8_t* body, size_t size);

    // The next record's header, once the whole record is there.
    bool Peek(Header& header) const;
    // Copies the body of the record Peek just gave into out (header.size bytes) and
    // removes the record.
    void Pop(const Header& header, uint8_t* out);
    // Removes the record Peek just gave, unread.
    void Skip(const Header& header);
    // Removes every record there is now; first, when given, gets the first of them (left
    // as it is when there was none). Records the producer publishes meanwhile stay.
    void Clear(Header* first = nullptr);

    bool Empty() const;

private:
    void CopyIn(uint64_t at, const void* from, size_t size);
    void CopyOut(uint64_t at, void* to, size_t size) const;

    size_t m_capacity;
    std::unique_ptr<uint8_t[]> m_bytes;
    // Bytes written and read since the start; positions in the ring are these modulo
    // the capacity. Each is stored by one side only.
    alignas(64) std::atomic<uint64_t> m_written{0};
    alignas(64) std::atomic<uint64_t> m_read{0};
};

// The queue of received messages from a realtime producer: a RecordQueue that counts
// what was lost on the way in, both what found it full and what the producer was told
// was lost before it (a server's full port buffer), so the loss can be said afterwards.
//
// Threads: Push and CountLost on the producer's thread, Queue() on the consumer's,
// Lost anywhere.
class InputRing {
public:
    explicit InputRing(size_t capacity) : m_queue(capacity) {}

    // Appends a record; false, and counted as lost, while there is no room for it.
    bool Push(int64_t stamp, const uint8_t* body, size_t size)
    {
        if (m_queue.Push(stamp, body, size)) return true;
        CountLost(1);
        return false;
    }
    void CountLost(uint64_t count) { m_lost.fetch_add(count, std::memory_order_relaxed); }
    // Messages lost so far, since the ring was made.
    uint64_t Lost() const { return m_lost.load(std::memory_order_relaxed); }
    RecordQueue& Queue() { return m_queue; }

private:
    RecordQueue m_queue;
    std::atomic<uint64_t> m_lost{0};
};

}  // namespace korvanel::midi
