// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/passed_bytes.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvanel {
namespace {

// Records how far the reads of a buffer have come and drops the memory behind them with madvise.
// The constructor works out once, as offsets, where whole pages and huge pages lie. Reading, Done
// and Passed note progress under m_mutex and hand the range concerned to TryCells, which asks
// Covered about the cells and marks in m_gone what went; GoneFrom looks at those marks.
// ExpectTracks has to come before Reading and Done, which ignore a track outside its lists.
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kHuge = uintptr_t(2) << 20;
constexpr size_t kCellsAHuge = kHuge / PassedBytes::kStep;
// Fewer bytes (the whole pages of a cell at the buffer's edge) are not worth a call.
constexpr size_t kLeast = size_t(64) << 10;

// unit must be a power of two for the mask to work: with 0x1000, Down takes 0x12345 to 0x12000 and
// Up takes it to 0x13000.
uintptr_t Down(uintptr_t p, uintptr_t unit)
{
    return p & ~(unit - 1);
}
uintptr_t Up(uintptr_t p, uintptr_t unit)
{
    return (p + unit - 1) & ~(unit - 1);
}

}  // namespace

PassedBytes::PassedBytes(std::span<uint8_t> bytes, Rule rule) : m_bytes(bytes), m_rule(rule)
{
    const auto begin = reinterpret_cast<uintptr_t>(bytes.data());
    const uintptr_t end = begin + bytes.size();
    // The grid follows addresses, not offsets: for a buffer at 0x40010 cell 0 begins at 0x40000,
    // so cell 1 starts at offset 0x3fff0.
    m_gridBase = Down(begin, kStep);
    m_firstWhole = size_t(Up(begin, kPage) - begin);
    m_lastWhole = std::max(m_firstWhole, size_t(Down(end, kPage) - begin));
    m_hugeBegin = size_t(Up(begin, kHuge) - begin);
    m_hugeEnd = std::max(m_hugeBegin, size_t(Down(end, kHuge) - begin));
    if (!bytes.empty()) m_gone.assign(CellOf(bytes.size() - 1) + 1, 0);
}

size_t PassedBytes::CellOf(size_t pos) const
{
    return size_t((reinterpret_cast<uintptr_t>(m_bytes.data()) + pos - m_gridBase) / kStep);
}

size_t PassedBytes::CellStart(size_t cell) const
{
    const uintptr_t at = m_gridBase + cell * kStep;
    const auto begin = reinterpret_cast<uintptr_t>(m_bytes.data());
    return at <= begin ? 0 : std::min(size_t(at - begin), m_bytes.size());
}

void PassedBytes::ExpectTracks(const std::vector<size_t>& starts, const std::vector<size_t>& ends)
{
    std::lock_guard lock(m_mutex);
    m_starts = starts;
    m_ends = ends;
    m_at = starts;
    m_state.assign(starts.size(), 0);
    m_firstReading = 0;
}

void PassedBytes::Reading(size_t track, size_t pos)
{
    std::lock_guard lock(m_mutex);
    if (track >= m_at.size()) return;
    // Progress only moves forward and stays inside the track's own chunk; the clamp needs a start
    // no greater than its end.
    m_at[track] = std::max(m_at[track], std::clamp(pos, m_starts[track], m_ends[track]));
    if (m_rule == Rule::Ahead || track == m_firstReading) TryCells(m_starts[track], m_at[track]);
}

void PassedBytes::Done(size_t track, bool clean)
{
    std::lock_guard lock(m_mutex);
    if (track >= m_at.size()) return;
    m_at[track] = m_ends[track];
    m_state[track] = clean ? 1 : 2;
    const size_t before = m_firstReading;
    while (m_firstReading < m_state.size() && m_state[m_firstReading] == 1) ++m_firstReading;
    if (m_rule == Rule::Ahead) {
        TryCells(m_starts[track], m_ends[track]);
    } else if (track == before || m_firstReading != before) {
        // If track 1 ends cleanly before track 0, nothing goes yet. When track 0 then ends
        // cleanly, m_firstReading moves from 0 to 2 and the walk spans tracks 0 to 2, the last one
        // because its own read may be well ahead already.
        TryCells(m_starts[before], m_ends[std::min(m_firstReading, m_ends.size() - 1)]);
    }
}

void PassedBytes::Passed(size_t pos)
{
    std::lock_guard lock(m_mutex);
    const size_t from = m_sequential;
    m_sequential = std::max(m_sequential, std::min(pos, m_bytes.size()));
    TryCells(from, m_sequential);
}

bool PassedBytes::GoneFrom(size_t pos)
{
    std::lock_guard lock(m_mutex);
    if (pos >= m_bytes.size()) return false;
    // A mark stands for a whole cell, so this can also be true for a byte in an edge page that was
    // kept.
    return std::any_of(m_gone.begin() + long(CellOf(pos)), m_gone.end(), [](uint8_t gone) { return gone != 0; });
}

bool PassedBytes::Covered(size_t from, size_t to) const
{
    if (to <= m_sequential) return true;
    from = std::max(from, m_sequential);
    if (m_starts.empty() || to > m_ends.back()) return false;
    // Bytes before the first track are the header's, read before the tracks.
    for (size_t j = 0; j < m_starts.size(); ++j) {
        if (m_ends[j] <= from || m_starts[j] >= to) continue;
        size_t at = m_at[j];
        // Tracks before m_firstReading count whole, that track as far as it was read, and later
        // ones not at all, however far their reads have come.
        if (m_rule == Rule::Safely) at = j < m_firstReading ? m_ends[j] : j == m_firstReading ? m_at[j] : m_starts[j];
        if (at < std::min(to, m_ends[j])) return false;
    }
    return true;
}

// The caller holds m_mutex. Neighbouring cells that can go are joined into a run, so that one
// system call serves them together.
void PassedBytes::TryCells(size_t from, size_t to)
{
#if defined(__linux__)
    if (m_off || m_gone.empty()) return;
    to = std::min(to, m_bytes.size());
    if (to <= from) return;
    size_t runFrom = 0, runTo = 0, runCell = 0, runCellEnd = 0;
    auto flush = [&] {
        if (runTo < runFrom + kLeast) return;
        if (::madvise(m_bytes.data() + runFrom, runTo - runFrom, MADV_DONTNEED) == 0) {
            std::fill(m_gone.begin() + long(runCell), m_gone.begin() + long(runCellEnd), uint8_t(1));
        } else {
            m_off = true;  // not here (locked memory, say): the bytes stay
        }
        runFrom = runTo = 0;
    };
    for (size_t cell = CellOf(from); cell < m_gone.size() && CellStart(cell) < to && !m_off;) {
        // A huge page is its cells together.
        size_t first = cell, last = cell + 1;
        const size_t start = CellStart(cell);
        if (start >= m_hugeBegin && start < m_hugeEnd) {
            // Rounds down to the huge page's first cell: if the huge part starts at cell 3, cell
            // 13 gives 3 + 10 / 8 * 8 = 11, and last becomes 19.
            first = CellOf(m_hugeBegin) + (cell - CellOf(m_hugeBegin)) / kCellsAHuge * kCellsAHuge;
            last = first + kCellsAHuge;
        }
        cell = last;
        if (m_gone[first]) continue;
        // Clipped to whole pages, since an edge page also holds bytes outside the buffer, which
        // would be lost.
        const size_t a = std::max(CellStart(first), m_firstWhole);
        const size_t b = std::min(CellStart(last), m_lastWhole);
        if (a >= b || !Covered(a, b)) continue;
        if (runTo != a) {
            flush();
            runFrom = a;
            runCell = first;
        }
        runTo = b;
        runCellEnd = last;
    }
    // The last run has no gap behind it that would have flushed it in the loop.
    flush();
#else
    (void)from;
    (void)to;
#endif
}

}  // namespace korvanel
