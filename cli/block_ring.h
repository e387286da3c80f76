// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Blocks handed back from one thread to another with no lock: a ring of a fixed number
// of places, one thread at a time putting (Give; a hand-over between putting threads
// orders their steps), one taking (Take). parallel_batch.cpp gives a gathered file's
// 1 MiB blocks, once written, back to the thread that filled them, so
// that its next file reuses pages already faulted in (SpareBlocks). No toolkit here.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvanel::cli {

class BlockRing {
public:
    explicit BlockRing(size_t places) : m_places(places + 1) {}

    // The giving thread: false (and block kept by the caller) when the ring is full.
    bool Give(std::unique_ptr<char[]>& block)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        const size_t next = (tail + 1) % m_places.size();
        if (next == m_head.load(std::memory_order_acquire)) return false;
        m_places[tail] = std::move(block);
        m_tail.store(next, std::memory_order_release);
        return true;
    }

    // The taking thread: a block, or nothing when the ring is empty.
    std::unique_ptr<char[]> Take()
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) return nullptr;
        std::unique_ptr<char[]> block = std::move(m_places[head]);
        m_head.store((head + 1) % m_places.size(), std::memory_order_release);
        return block;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_places;
    std::atomic<size_t> m_head{0};  // the next place to take
    std::atomic<size_t> m_tail{0};  // the next place to give into
};

// One thread's spare blocks: those it wrote itself, and those the writing thread gave
// back; at most `most` of each kind are kept.
class SpareBlocks {
public:
    explicit SpareBlocks(size_t most) : m_back(most), m_most(most) {}

    // The owning thread.
    std::unique_ptr<char[]> Take()
    {
        if (m_own.empty()) return m_back.Take();
        std::unique_ptr<char[]> block = std::move(m_own.back());
        m_own.pop_back();
        return block;
    }
    void Keep(std::unique_ptr<char[]>& block)
    {
        if (m_own.size() < m_most) m_own.push_back(std::move(block));
    }
    // Another thread giving blocks back (one at a time): false when none is wanted.
    bool GiveBack(std::unique_ptr<char[]>& block) { return m_back.Give(block); }

private:
    BlockRing m_back;
    std::vector<std::unique_ptr<char[]>> m_own;
    size_t m_most;
};

}  // namespace korvanel::cli
