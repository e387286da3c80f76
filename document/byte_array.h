// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small byte array for event data: up to kInline bytes live inside the object,
// longer data goes to one heap block. Most events (channel messages, tempo, time and
// key signatures) carry 1 to 4 bytes, so a song of millions of events makes no heap
// allocation per event.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// Holds a resizable run of bytes whose storage is chosen by capacity alone: a capacity of kInline
// means the inline buffer, anything larger an owned heap block. Callers that add bytes make room
// through grow(), the one place that allocates, and then write through data(), which picks the
// current storage. Growth, assignment from a longer source and moves can change that storage, so
// pointers from data() or begin() do not outlast them.
class CByteArray {
public:
    static constexpr uint32_t kInline = 8;

    CByteArray() noexcept : m_size(0), m_cap(kInline) {}
    CByteArray(const uint8_t* bytes, size_t count) : CByteArray() { assign(bytes, count); }
    CByteArray(const CByteArray& other) : CByteArray() { assign(other.data(), other.size()); }
    CByteArray(CByteArray&& other) noexcept : CByteArray() { steal(other); }
    CByteArray& operator=(const CByteArray& other)
    {
        if (this != &other) assign(other.data(), other.size());
        return *this;
    }
    CByteArray& operator=(CByteArray&& other) noexcept
    {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~CByteArray() { release(); }

    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const uint8_t* data() const noexcept { return onHeap() ? m_heap : m_inline; }
    uint8_t* data() noexcept { return onHeap() ? m_heap : m_inline; }
    const uint8_t* begin() const noexcept { return data(); }
    const uint8_t* end() const noexcept { return data() + m_size; }
    uint8_t operator[](size_t i) const noexcept { return data()[i]; }
    uint8_t& operator[](size_t i) noexcept { return data()[i]; }

    // Keeps the capacity, so a heap block stays for reuse until release().
    void clear() noexcept { m_size = 0; }
    void reserve(size_t count)
    {
        if (count <= m_cap) return;
        grow(count);
    }
    void push_back(uint8_t b)
    {
        // Doubling keeps repeated pushes cheap: 8 goes to 16, then 32. reserve() grows to the
        // exact count instead.
        if (m_size == m_cap) grow(size_t(m_cap) * 2);
        data()[m_size++] = b;
    }
    // Resizes to count bytes; new bytes are zero.
    void resize(size_t count)
    {
        reserve(count);
        if (count > m_size) std::memset(data() + m_size, 0, count - m_size);
        m_size = static_cast<uint32_t>(count);
    }
    void assign(const uint8_t* bytes, size_t count)
    {
        // Zeroed first so that grow() copies none of the old bytes; if the allocation throws, the
        // array is left empty.
        m_size = 0;
        reserve(count);
        if (count) std::memmove(data(), bytes, count);
        m_size = static_cast<uint32_t>(count);
    }
    void append(const uint8_t* bytes, size_t count)
    {
        reserve(size_t(m_size) + count);
        if (count) std::memcpy(data() + m_size, bytes, count);
        m_size += static_cast<uint32_t>(count);
    }

    friend bool operator==(const CByteArray& a, const CByteArray& b) noexcept
    {
        return a.m_size == b.m_size && (a.m_size == 0 || std::memcmp(a.data(), b.data(), a.m_size) == 0);
    }

private:
    bool onHeap() const noexcept { return m_cap > kInline; }
    void grow(size_t wanted)
    {
        if (wanted > UINT32_MAX) throw std::bad_alloc();
        // Allocated before anything changes, so a throw leaves the array intact. The copy must
        // precede the m_heap store, which overwrites the inline bytes it shares a union with.
        auto* block = new uint8_t[wanted];
        if (m_size) std::memcpy(block, data(), m_size);
        release();
        m_heap = block;
        m_cap = static_cast<uint32_t>(wanted);
    }
    void release() noexcept
    {
        if (onHeap()) delete[] m_heap;
        m_cap = kInline;
    }
    // Expects this object to own no block, since m_heap is overwritten unfreed. Resetting other's
    // capacity stops its destructor from deleting the block taken here.
    void steal(CByteArray& other) noexcept
    {
        m_size = other.m_size;
        m_cap = other.m_cap;
        if (other.onHeap()) {
            m_heap = other.m_heap;
        } else {
            std::memcpy(m_inline, other.m_inline, kInline);
        }
        other.m_size = 0;
        other.m_cap = kInline;
    }

    uint32_t m_size;
    uint32_t m_cap;
    union {
        uint8_t m_inline[kInline];
        uint8_t* m_heap;
    };
};

// Two 4-byte counters plus the 8-byte union make 16.
static_assert(sizeof(CByteArray) == 16, "event data must stay small");
