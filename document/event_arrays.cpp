// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/event_arrays.h"

#include "document/memory_hint.h"

namespace korvanel {
namespace {

// Arrays from this size get huge pages and have their spare capacity given back: the
// smallest that AdviseHugePages asks huge pages for.
constexpr size_t kLargeArray = size_t(4) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// A track's last huge page stays one when its events are expected to fill this much of it.
constexpr uintptr_t kTailKeptHuge = kHugePage / 4 * 3;

size_t Bytes(const std::vector<CMIDIEvent>& events) { return events.capacity() * sizeof(CMIDIEvent); }

class LargeFile final : public EventArrays {
public:
    void Reserved(std::vector<CMIDIEvent>& events) const override { AdviseHugePages(events.data(), Bytes(events)); }

    bool Progress(std::vector<CMIDIEvent>& events, size_t done, int64_t left) const override
    {
        if (Bytes(events) < kLargeArray) return false;  // it may still grow large
        if (done == 0 || left <= 0) return false;
        // The array's end, when the rest of the track holds events as densely as what was
        // read so far. Once that end lies within the huge page after the one being filled,
        // and less than kTailKeptHuge into it, the pages from there on are ordinary ones:
        // a huge page there would be backed whole for the few events that fill it, all the
        // time the track fills it. (Ordinary pages cost a fault each: where the last huge
        // page is mostly used, it is kept.)
        const uint64_t more = uint64_t(events.size()) * uint64_t(left) / done;
        const auto filled = reinterpret_cast<uintptr_t>(events.data() + events.size());
        const uintptr_t next = (filled + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t expectedEnd = filled + more * sizeof(CMIDIEvent);
        if (expectedEnd > next + kTailKeptHuge) return false;
        AdviseOrdinaryPages(reinterpret_cast<const void*>(next), events.data() + events.capacity());
        return true;
    }

    void Finished(std::vector<CMIDIEvent>& events) const override
    {
        // The estimate's spare capacity: the huge page the last events lie in is backed
        // past them.
        if (Bytes(events) >= kLargeArray) GiveBackSpare(events.data() + events.size(), events.data() + events.capacity());
    }
};

}  // namespace

const EventArrays& PlainEventArrays()
{
    static const EventArrays plain;
    return plain;
}

const EventArrays& LargeFileEventArrays()
{
    static const LargeFile large;
    return large;
}

}  // namespace korvanel
