// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the reader's event arrays take their memory from the system. The reader reserves
// each track's array from the bytes there and tells the policy at three points; the
// plain policy does nothing, so a small file's load makes no memory system call of its
// own. The large-file policy asks huge pages for large arrays (a 10 MB song's events take
// some 17 000 ordinary pages, each fault costing about a dozen events' decoding), gives the
// end of an array ordinary pages once the track is expected to fill only a little of its
// last huge page, and gives the spare capacity back when the track is read.
// Called by the thread that fills the array. Plain C++, no toolkit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/song.h"

namespace korvanel {

class EventArrays {
public:
    virtual ~EventArrays() = default;
    // events was just reserved (empty, with its capacity).
    virtual void Reserved(std::vector<CMIDIEvent>& events) const { (void)events; }
    // Now and then while a track is read: done body bytes read so far, left still to come.
    // Returns true once it needs to be told no more for this array.
    virtual bool Progress(std::vector<CMIDIEvent>& events, size_t done, int64_t left) const
    {
        (void)events, (void)done, (void)left;
        return true;
    }
    // The track is read whole; events keeps its capacity.
    virtual void Finished(std::vector<CMIDIEvent>& events) const { (void)events; }
};

// Memory as the allocator gives it.
const EventArrays& PlainEventArrays();
// Huge pages for large arrays, ordinary ones for a tail little used, spare given back.
const EventArrays& LargeFileEventArrays();

}  // namespace korvanel
