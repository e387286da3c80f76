// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail listing of a song: the header lines, then for each track its heading line
// and one line per event, in the order the song holds them. Each line is the CP932
// bytes the list shows and the log file holds.
//
// Plain C++ (no toolkit): the dialog, the command line and the tests share it.
// Error policy: building a listing never fails; an event that holds fewer data bytes
// than its line shows gets "??" for each missing byte. Only std::bad_alloc can escape.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "document/song.h"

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
    std::span<const uint8_t> LogBytes() const
    {
        return {reinterpret_cast<const uint8_t*>(m_bytes.get()), m_size};
    }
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

// The listing of song, whose file is path (UTF-8; listed with its control characters
// escaped as messages escape them, shown_name.h, an empty one as empty; characters CP932
// lacks become "?"). The events' own texts are listed as they are.
Listing BuildListing(const std::string& path, const CSong& song);

// The same listing built a chunk at a time, for output that need not hold it whole
// (korvanel-cli): sink gets each chunk of whole lines in order (a Listing of its own,
// valid only during the call) and returns false to stop. Returns false when it did.
using ListingSink = std::function<bool(const Listing& chunk)>;
bool StreamListing(const std::string& path, const CSong& song, const ListingSink& sink);

// The one line of a single event (CP932, no CR LF).
std::string EventLine(const CMIDIEvent& event);

}  // namespace korvanel
