// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One file's output kept until its turn (parallel_batch.cpp): blocks that double up to
// 1 MiB and then stay at that, so that growing never copies what is held. One large
// string would be mapped, faulted in and unmapped for each file, and every unmapping
// stops every thread of the process to flush its address cache; the 1 MiB blocks go
// back instead to the thread that filled them (block_ring.h), for its next file.
// Freed whole by Release or the destructor. No toolkit here.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/block_ring.h"

namespace korvanel::cli {

class GatherBuffer {
public:
    static constexpr size_t kLargest = size_t(1) << 20;

    // Blocks of kLargest are taken from spare while it has some (only its owning
    // thread may append then).
    void TakeFrom(SpareBlocks* spare) { m_spare = spare; }

    size_t size() const { return m_size; }

    void Append(std::string_view text)
    {
        while (!text.empty()) {
            if (m_blocks.empty() || m_lastUsed == m_lastSize) {
                const size_t size = std::min(kLargest, m_lastSize ? m_lastSize * 2 : kSmallest);
                std::unique_ptr<char[]> block = size == kLargest && m_spare ? m_spare->Take() : nullptr;
                m_blocks.push_back(block ? std::move(block) : std::make_unique_for_overwrite<char[]>(size));
                m_lastSize = size;
                m_lastUsed = 0;
            }
            const size_t n = std::min(text.size(), m_lastSize - m_lastUsed);
            std::memcpy(m_blocks.back().get() + m_lastUsed, text.data(), n);
            m_lastUsed += n;
            m_size += n;
            text.remove_prefix(n);
        }
    }

    // Calls write(piece) for the bytes [from, to), in order.
    template <class Write>
    void Each(size_t from, size_t to, Write&& write) const
    {
        size_t start = 0;  // of block b
        for (size_t b = 0; b < m_blocks.size() && start < to; ++b) {
            const size_t length = b + 1 == m_blocks.size() ? m_lastUsed : BlockSize(b);
            const size_t begin = std::max(from, start), end = std::min(to, start + length);
            if (begin < end) write(std::string_view(m_blocks[b].get() + (begin - start), end - begin));
            start += length;
        }
    }

    // Frees every block, those of kLargest kept in spare first while it takes them:
    // by its owning thread (owner), or given back to it by the one other thread.
    void Release(SpareBlocks* spare = nullptr, bool owner = false)
    {
        for (size_t b = 8; spare && b < m_blocks.size(); ++b) {
            if (owner) {
                spare->Keep(m_blocks[b]);
            } else if (!spare->GiveBack(m_blocks[b])) {
                break;
            }
        }
        std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
        m_size = m_lastUsed = m_lastSize = 0;
    }

private:
    static constexpr size_t kSmallest = 4096;
    static size_t BlockSize(size_t b) { return b < 8 ? kSmallest << b : kLargest; }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    SpareBlocks* m_spare = nullptr;
    size_t m_size = 0;
    size_t m_lastUsed = 0;
    size_t m_lastSize = 0;
};

}  // namespace korvanel::cli
