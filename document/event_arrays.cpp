// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/event_arrays.h"

#include "document/memory_hint.h"
#include "document/page_ahead.h"

namespace korvanel {
namespace {

// Arrays from this size have their spare capacity given back after the read: the
// smallest that AdviseHugePages asks huge pages for.
constexpr size_t kSpareGivenBack = size_t(4) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// A track's last huge page stays one when its events are expected to fill this much of it.
constexpr uintptr_t kTailKeptHuge = kHugePage / 4 * 3;

size_t Bytes(const std::vector<CMIDIEvent>& events)
{
    return events.capacity() * sizeof(CMIDIEvent);
}

}  // namespace

EventArrays& PlainEventArrays()
{
    static EventArrays plain;
    return plain;
}

LargeFileEventArrays::LargeFileEventArrays(bool pageAhead) : m_pageAheadAllowed(pageAhead)
{}

LargeFileEventArrays::~LargeFileEventArrays() = default;

void LargeFileEventArrays::Reserved(std::vector<CMIDIEvent>& events)
{
    AdviseHugePages(events.data(), Bytes(events));
    m_tailPlain = false;
    m_aheadActive = false;
    if (Bytes(events) >= PageAhead::kMinimum && m_pageAheadAllowed) {
        if (!m_ahead) m_ahead = std::make_unique<PageAhead>();
        m_aheadActive = m_ahead->Begin(events.data(), Bytes(events));
    }
}

void LargeFileEventArrays::Progress(std::vector<CMIDIEvent>& events, size_t done, int64_t left)
{
    if (m_aheadActive) m_ahead->Progress(events.data() + events.size());
    if (m_tailPlain || Bytes(events) < kSpareGivenBack) return;
    // The array's end, when the rest of the track holds events as densely as what was
    // read so far. Once that end lies within the huge page after the one being filled,
    // and less than kTailKeptHuge into it, the pages from there on are ordinary ones: a
    // huge page there would be backed whole for the few events that fill it, all the
    // time the track fills it. (Ordinary pages cost a fault each: where the last huge
    // page is mostly used, it is kept.)
    if (done == 0 || left <= 0) return;
    const uint64_t more = uint64_t(events.size()) * uint64_t(left) / done;
    const auto filled = reinterpret_cast<uintptr_t>(events.data() + events.size());
    const uintptr_t next = (filled + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t expectedEnd = filled + more * sizeof(CMIDIEvent);
    if (expectedEnd > next + kTailKeptHuge) return;
    AdviseOrdinaryPages(reinterpret_cast<const void*>(next), events.data() + events.capacity());
    m_tailPlain = true;
}

void LargeFileEventArrays::Leaving(std::vector<CMIDIEvent>& events)
{
    // The pages ahead of an array that moves or goes are no longer wanted.
    if (m_aheadActive) m_ahead->Finish(events.data() + events.size());
    m_aheadActive = false;
}

void LargeFileEventArrays::Finished(std::vector<CMIDIEvent>& events)
{
    if (m_aheadActive) {
        m_ahead->Finish(events.data() + events.size());  // gives back what it faulted in past the end
    } else if (Bytes(events) >= kSpareGivenBack) {
        // The estimate's spare capacity: the huge page the last events lie in is backed
        // past them.
        GiveBackSpare(events.data() + events.size(), events.data() + events.capacity());
    }
    m_aheadActive = false;
}

}  // namespace korvanel
