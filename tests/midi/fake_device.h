// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording output device for the scheduler's tests: it takes timed messages a lead
// ahead and plays each at its due time on the test's clock; a drop keeps what is due
// within the part it has already committed (committedUs past now, as a JACK cycle
// already written) and drops the rest, returning that boundary. The log holds what the
// device played, in the order it played it.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "quilmo/midi_state.h"
#include "quilmo/schedule.h"

namespace miditest {

struct PlayedMessage {
    int64_t atUs;  // clock time it sounded
    uint32_t msg;  // packed short message; 0 for system exclusive
    std::vector<uint8_t> sysex;
};

class FakeDevice final : public korvanel::seq::MessageSink {
public:
    FakeDevice(korvanel::seq::Clock& clock, int64_t leadUs, int64_t committedUs = 0)
        : m_clock(clock), m_lead(leadUs), m_committed(committedUs)
    {}

    void Short(uint32_t msg, int64_t dueUs) override { Take({dueUs, msg, {}}); }
    void Long(const uint8_t* data, size_t size, int64_t dueUs) override { Take({dueUs, 0, {data, data + size}}); }
    int64_t LeadUs() const override { return m_lead; }
    int64_t DropPending() override
    {
        const int64_t boundary = m_clock.NowUs() + m_committed;
        PlayBefore(boundary);
        for (const Entry& q : m_queue) dropped.push_back(q.msg);
        m_queue.clear();
        ++drops;
        return boundary;
    }

    // Plays everything still queued (the song's time has passed).
    void PlayAll() { PlayBefore(std::numeric_limits<int64_t>::max()); }
    // What the device will hold once the queue has played.
    korvanel::seq::MidiState Projected() const
    {
        korvanel::seq::MidiState s;
        for (const PlayedMessage& p : played) s.Apply(p.msg);
        for (const Entry& q : m_queue) s.Apply(q.msg);
        return s;
    }
    std::vector<uint32_t> PlayedShorts() const
    {
        std::vector<uint32_t> out;
        for (const PlayedMessage& p : played)
            if (p.msg) out.push_back(p.msg);
        return out;
    }
    size_t Queued() const { return m_queue.size(); }

    std::vector<PlayedMessage> played;
    std::vector<uint32_t> dropped;
    int drops = 0;
    std::function<void(uint32_t)> onShort;  // called as each short message is handed over

private:
    struct Entry {
        int64_t dueUs;
        uint32_t msg;
        std::vector<uint8_t> sysex;
        int64_t handedUs = 0;
    };
    void Take(Entry q)
    {
        q.handedUs = m_clock.NowUs();
        if (onShort && q.msg) onShort(q.msg);
        if (q.dueUs == 0) {
            // At once: after what the device has committed.
            PlayBefore(q.handedUs + m_committed);
            played.push_back({q.handedUs, q.msg, std::move(q.sysex)});
            return;
        }
        EXPECT_GT(m_lead, 0) << "a timed message to a device without a lead";
        if (!m_queue.empty()) {
            EXPECT_GE(q.dueUs, m_queue.back().dueUs) << "timed messages out of time order";
        }
        m_queue.push_back(std::move(q));
    }
    void PlayBefore(int64_t boundary)
    {
        while (!m_queue.empty() && m_queue.front().dueUs < boundary) {
            Entry& q = m_queue.front();
            played.push_back({std::max(q.dueUs, q.handedUs), q.msg, std::move(q.sysex)});
            m_queue.pop_front();
        }
    }

    korvanel::seq::Clock& m_clock;
    int64_t m_lead, m_committed;
    std::deque<Entry> m_queue;
};

}  // namespace miditest
