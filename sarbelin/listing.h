#pragma once
// The detail listing of a song: the header lines, then for each track its heading line
// and one line per event, in the order the song holds them. Each line is the CP932
// bytes the list shows and the log file holds.
//
// Plain C++ (no toolkit): the dialog, the command line and the tests share it.
// Error policy: building a listing never fails; an event that holds fewer data bytes
// than its line shows gets "??" for each missing byte. Only std::bad_alloc and a
// missing CP932 converter (std::runtime_error, see cp932.h) can escape.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/song.h"

namespace korvanel {

// All lines of a listing in one buffer, each followed by CR LF: the buffer is the
// log file's contents as they stand, and a song of millions of events makes no
// allocation per line.
class Listing {
public:
    size_t LineCount() const { return m_ends.size(); }
    // Line i's bytes, without its CR LF.
    std::string_view Line(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[i] - 2 - begin);
    }
    // Every line followed by CR LF, nothing before the first or after the last.
    std::span<const uint8_t> LogBytes() const
    {
        return {reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size()};
    }
    // Index of the line with the most bytes (0 when there are none).
    size_t LongestLine() const { return m_longest; }

private:
    friend class ListingBuilder;
    std::string m_bytes;
    std::vector<size_t> m_ends;  // end of each line's CR LF in m_bytes
    size_t m_longest = 0;
};

// The listing of song, whose file is path (UTF-8; listed unchanged, an empty one as
// empty; characters CP932 lacks become "?").
Listing BuildListing(const std::string& path, const CSong& song);

// The one line of a single event (CP932, no CR LF).
std::string EventLine(const CMIDIEvent& event);

}  // namespace korvanel
