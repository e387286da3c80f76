// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/schedule.h"

#include <chrono>

#include "interfaces/direct_song.h"

namespace korvanel::seq {

std::optional<int64_t> SequenceCursor::NextTimeUs()
{
    if (m_next >= m_sequence.events.size()) return std::nullopt;
    return m_sequence.events[m_next].timeUs;
}

void SequenceCursor::SendNext(MessageSink& sink)
{
    // No bounds check here: call it only after NextTimeUs has returned a time.
    const TimedEvent& e = m_sequence.events[m_next++];
    if (e.sysexLength) sink.Long(m_sequence.sysex.data() + e.sysexOffset, e.sysexLength);
    else sink.Short(e.shortMsg);
}

std::optional<int64_t> DirectSongCursor::NextTimeUs()
{
    // Both fields must be 0 to end the list; a message at time 0 still plays.
    if (!m_next || (m_next->dwTime == 0 && m_next->dwMsg == 0)) return std::nullopt;
    // Milliseconds to microseconds, widened first so the product cannot overflow 32 bits: 1500
    // gives 1500000.
    return int64_t{m_next->dwTime} * 1000;
}

void DirectSongCursor::SendNext(MessageSink& sink)
{
    sink.Short((m_next++)->dwMsg);
}

std::optional<int64_t> ProcessDue(SongCursor& cursor, MessageSink& sink, int64_t nowUs, std::optional<int64_t> startUs)
{
    std::optional<int64_t> next;
    // The loop leaves next at the first message not yet due, or nullopt at the end.
    while ((next = cursor.NextTimeUs()) && *next <= nowUs) {
        if (startUs) sink.DueAt(*startUs + *next);
        cursor.SendNext(sink);
    }
    return next;
}

void StopSignal::Request()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the request cannot slip in between a waiter's test of the flag
        // and its sleep, which would lose the wake-up.
        m_requested.store(true, std::memory_order_release);
    }
    m_condition.notify_all();
}

int64_t SteadyClock::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SteadyClock::WaitUntil(int64_t deadlineUs, StopSignal& stop)
{
    const std::chrono::steady_clock::time_point deadline{std::chrono::microseconds(deadlineUs)};
    std::unique_lock lock(stop.Mutex());
    // The wait returns the predicate's value, so a stop gives false even when the deadline has
    // passed as well.
    return !stop.Condition().wait_until(lock, deadline, [&] { return stop.Requested(); });
}

bool RunSong(SongCursor& cursor, MessageSink& sink, Clock& clock, StopSignal& stop)
{
    const int64_t start = clock.NowUs();
    // With a lead, messages go that much before their time, each with its due time.
    const int64_t lead = sink.LeadUs();
    const std::optional<int64_t> announce = lead > 0 ? std::optional<int64_t>(start) : std::nullopt;
    int64_t last = 0;
    while (!stop.Requested() && !sink.Failed()) {
        // With a lead of 20000, a pass at song time 1000000 sends everything up to 1020000.
        const std::optional<int64_t> next = ProcessDue(cursor, sink, clock.NowUs() - start + lead, announce);
        if (sink.Failed()) return false;
        if (!next) return lead <= 0 || clock.WaitUntil(start + last, stop);
        last = *next;
        if (!clock.WaitUntil(start + *next - lead, stop)) return false;
    }
    return false;
}

}  // namespace korvanel::seq
