// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending timed messages at their times. Every message has an absolute time from the
// start of its song; the runner waits for that deadline on a monotonic clock (never by
// summing sleeps), so lateness never adds up over a song.
//
// Plain C++ (no toolkit, no MIDI library). The clock is an interface so tests advance
// time by hand; ProcessDue is the one step the thread loop repeats.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "quilmo/smf_sequence.h"

struct DirectSongEvent;

namespace korvanel::seq {

// Where the messages go.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Short(uint32_t msg) = 0;
    virtual void Long(const uint8_t* data, size_t size) = 0;
    // How long before its time a message is to be given (a device that plays messages
    // at their own times wants them early); 0: at its time.
    virtual int64_t LeadUs() const { return 0; }
    // The clock time the messages given next are due at, called before them when the
    // sink has a lead; 0: at once.
    virtual void DueAt(int64_t) {}
    // Drops the messages given ahead of their time that have not yet gone out.
    virtual void DropPending() {}
    // True once the device is gone: the song stops as after a stop request.
    virtual bool Failed() const { return false; }
};

// A song being played: its next message's time, and sending that message.
class SongCursor {
public:
    virtual ~SongCursor() = default;
    // Time in microseconds from the song's start of the next message; nullopt at the end.
    virtual std::optional<int64_t> NextTimeUs() = 0;
    virtual void SendNext(MessageSink& sink) = 0;
};

// A file read by ReadSequence.
class SequenceCursor final : public SongCursor {
public:
    explicit SequenceCursor(const Sequence& sequence) : m_sequence(sequence) {}
    std::optional<int64_t> NextTimeUs() override;
    void SendNext(MessageSink& sink) override;

private:
    const Sequence& m_sequence;
    size_t m_next = 0;
};

// A list of DirectSongEvent read from the caller's storage up to its {0, 0} entry. Each
// entry is read when its turn comes, as the caller's storage stays valid while it plays.
class DirectSongCursor final : public SongCursor {
public:
    explicit DirectSongCursor(const DirectSongEvent* song) : m_next(song) {}
    std::optional<int64_t> NextTimeUs() override;
    void SendNext(MessageSink& sink) override;

private:
    const DirectSongEvent* m_next;
};

// Sends every message due at or before nowUs; returns the time of the next one, or
// nullopt when the song is over. With startUs (the song's start on the clock) each
// message is announced to the sink with its due time first.
std::optional<int64_t> ProcessDue(SongCursor& cursor, MessageSink& sink, int64_t nowUs,
                                  std::optional<int64_t> startUs = std::nullopt);

// A stop request that wakes a waiting runner at once.
class StopSignal {
public:
    void Request();
    bool Requested() const { return m_requested.load(std::memory_order_acquire); }
    std::mutex& Mutex() { return m_mutex; }
    std::condition_variable& Condition() { return m_condition; }

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowUs() = 0;
    // Waits until NowUs() >= deadlineUs; false when stop was requested first.
    virtual bool WaitUntil(int64_t deadlineUs, StopSignal& stop) = 0;
};

// The monotonic clock; waits are absolute (condition variable on CLOCK_MONOTONIC).
class SteadyClock final : public Clock {
public:
    int64_t NowUs() override;
    bool WaitUntil(int64_t deadlineUs, StopSignal& stop) override;
};

// Plays cursor to its end or until stop; true when it reached the end (for a sink with
// a lead: once the last message's time has come). Runs on the calling thread (the
// player's thread).
bool RunSong(SongCursor& cursor, MessageSink& sink, Clock& clock, StopSignal& stop);

}  // namespace korvanel::seq
