// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the reader's event arrays take their memory from the system. The reader reserves
// each track's array from the bytes there and tells the policy as it fills it; the plain
// policy does nothing, so a read with it makes no memory system call of its own. The
// large-file policy asks huge pages for large arrays (a 10 MB song's events take some
// 17 000 ordinary pages, each fault costing about a dozen events' decoding), faults a
// large array in a little ahead of the filling from a helper thread when asked to
// (page_ahead.h), gives the end of an array ordinary pages once the track is expected to
// fill only a little of its last huge page, and gives the spare capacity back when the
// track is read.
// One policy object serves one reader at a time, on the thread that fills the arrays.
// Plain C++, no toolkit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/song.h"

namespace korvanel {

class PageAhead;

class EventArrays {
public:
    virtual ~EventArrays() = default;
    // events was just reserved for a track (empty, with its capacity).
    virtual void Reserved(std::vector<CMIDIEvent>& events) { (void)events; }
    // Every few thousand events: done body bytes read so far, left still to come.
    virtual void Progress(std::vector<CMIDIEvent>& events, size_t done, int64_t left)
    {
        (void)events, (void)done, (void)left;
    }
    // events is about to move (it grows past the estimate) or go (its track failed).
    virtual void Leaving(std::vector<CMIDIEvent>& events) { (void)events; }
    // The track is read whole; events keeps its capacity.
    virtual void Finished(std::vector<CMIDIEvent>& events) { (void)events; }
};

// Memory as the allocator gives it; one object serves every reader (it holds nothing).
EventArrays& PlainEventArrays();

class LargeFileEventArrays final : public EventArrays {
public:
    // pageAhead: a large array is faulted in ahead of the filling from a helper thread
    // (not worth it where tracks are read on threads of their own anyway).
    explicit LargeFileEventArrays(bool pageAhead);
    ~LargeFileEventArrays() override;

    void Reserved(std::vector<CMIDIEvent>& events) override;
    void Progress(std::vector<CMIDIEvent>& events, size_t done, int64_t left) override;
    void Leaving(std::vector<CMIDIEvent>& events) override;
    void Finished(std::vector<CMIDIEvent>& events) override;

private:
    bool m_pageAheadAllowed;
    std::unique_ptr<PageAhead> m_ahead;  // made at the first large array
    bool m_aheadActive = false;
    bool m_tailPlain = false;  // the array's end was given ordinary pages already
};

}  // namespace korvanel
