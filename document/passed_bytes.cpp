// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/passed_bytes.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvanel {
namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kHuge = uintptr_t(2) << 20;

uintptr_t Down(uintptr_t p, uintptr_t unit) { return p & ~(unit - 1); }
uintptr_t Up(uintptr_t p, uintptr_t unit) { return (p + unit - 1) & ~(unit - 1); }

}  // namespace

PassedBytes::PassedBytes(std::span<uint8_t> bytes) noexcept : m_bytes(bytes)
{
    const auto begin = reinterpret_cast<uintptr_t>(bytes.data());
    const uintptr_t end = begin + bytes.size();
    // The page the buffer starts in may hold the allocator's own record of the block.
    m_givenBackTo = Up(begin, kPage);
    m_hugeBegin = Up(begin, kHuge);
    m_hugeEnd = Down(end, kHuge);
    if (m_hugeEnd < m_hugeBegin) m_hugeEnd = m_hugeBegin;
}

void PassedBytes::ExpectTracks(std::vector<size_t> chunkEnds)
{
    std::lock_guard lock(m_mutex);
    m_chunkEnds = std::move(chunkEnds);
    m_state.assign(m_chunkEnds.size(), 0);
    m_firstReading.store(0, std::memory_order_release);
}

void PassedBytes::Reading(size_t track, size_t pos)
{
    if (m_firstReading.load(std::memory_order_acquire) != track) return;
    std::lock_guard lock(m_mutex);
    if (m_firstReading.load(std::memory_order_relaxed) == track) GiveBackBefore(pos);
}

void PassedBytes::Done(size_t track, bool clean)
{
    std::lock_guard lock(m_mutex);
    if (track >= m_state.size()) return;
    m_state[track] = clean ? 1 : 2;
    size_t first = m_firstReading.load(std::memory_order_relaxed);
    const size_t before = first;
    while (first < m_state.size() && m_state[first] == 1) ++first;
    if (first == before) return;
    m_firstReading.store(first, std::memory_order_release);
    // Every track before first ended at its chunk's end, where the next one starts.
    GiveBackBefore(m_chunkEnds[first - 1]);
}

void PassedBytes::Passed(size_t pos)
{
    std::lock_guard lock(m_mutex);
    GiveBackBefore(pos);
}

void PassedBytes::GiveBackBefore(size_t pos)
{
#if defined(__linux__)
    if (m_givenBackTo == UINTPTR_MAX) return;
    if (pos > m_bytes.size()) pos = m_bytes.size();
    uintptr_t limit = reinterpret_cast<uintptr_t>(m_bytes.data()) + pos;
    // Inside the part where huge pages can lie, only whole ones; the page the limit is
    // in is kept (its bytes past the limit may still be read).
    limit = limit > m_hugeBegin && limit < m_hugeEnd ? Down(limit, kHuge) : Down(limit, kPage);
    if (limit <= m_givenBackTo || (limit - m_givenBackTo < kStep && limit != m_hugeBegin)) return;
    if (::madvise(reinterpret_cast<void*>(m_givenBackTo), limit - m_givenBackTo, MADV_DONTNEED) == 0) {
        m_givenBackTo = limit;
    } else {
        m_givenBackTo = UINTPTR_MAX;  // not here (locked memory, say): the bytes stay
    }
#else
    (void)pos;
#endif
}

}  // namespace korvanel
