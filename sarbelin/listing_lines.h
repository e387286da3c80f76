// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a listing, or of a chunk of one, as the line maker (listing_builder.h)
// leaves them, and what a streamed listing hands its chunks to. Plain C++.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace korvanel {

// All lines of a listing in one buffer, each followed by CR LF: the buffer is the
// log file's contents as they stand, and a song of millions of events makes no
// allocation per line.
class Listing {
public:
    size_t LineCount() const { return m_lineCount; }
    // Line i's bytes, without its CR LF.
    std::string_view Line(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes.get() + begin, m_ends[i] - 2 - begin);
    }
    // Every line followed by CR LF, nothing before the first or after the last.
    std::span<const uint8_t> LogBytes() const { return {reinterpret_cast<const uint8_t*>(m_bytes.get()), m_size}; }
    // Index of the line with the most bytes (0 when there are none).
    size_t LongestLine() const { return m_longest; }

private:
    friend class ListingBuilder;
    std::unique_ptr<char[]> m_bytes;  // m_size bytes used
    size_t m_size = 0;
    std::unique_ptr<size_t[]> m_ends;  // end of each line's CR LF in m_bytes
    size_t m_lineCount = 0;
    size_t m_longest = 0;
};

// Takes a chunk of whole lines of a listing made a chunk at a time (valid only during the
// call); returns false to stop.
using ListingSink = std::function<bool(const Listing& chunk)>;

}  // namespace korvanel
