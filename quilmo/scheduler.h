// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a sequence on a sink: every timed song (a file, the direct song) goes through
// here. Each call takes the clock's time (microseconds, any origin; the sink's own
// clock for a device): the player thread passes the device clock's, tests advance a
// number by hand. Not thread-safe: the player guards it with its lock.
//
// A sink with a lead gets each message that long ahead with its due time. What went
// ahead and was not played is taken back on pause, seek, stop and a change of speed:
// the sink's drop says exactly which timed messages went, so the record of what the
// device holds (notes, pedals, controllers) stays true and the dropped messages are
// handed again later, none twice and none lost.
//
// Start and seek send the state in force at the point first, at once (chase: system
// exclusive before it in song order, then per channel as MidiState::AppendChase).
// Pause, stop and the song's end leave the device neutral on every channel the song
// touched (MidiState::AppendNeutral): after a take-back at once, at the end timed after
// what is still on its way. Resume chases the paused point again.
//
// Practice (none of it changes the song): a loop hands its start over ahead of time
// like any other message; at each seam, timed there, the notes still sounding end,
// the device is left neutral and the state in force at the loop's start is chased,
// so each pass sounds like the first. A track mix leaves out the notes of silent
// tracks; a change of it takes back what went ahead and releases the notes the
// tracks falling silent hold.
//
// Plain C++, no toolkit.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "quilmo/midi_state.h"
#include "quilmo/practice.h"
#include "quilmo/schedule.h"
#include "quilmo/smf_sequence.h"
#include "quilmo/track_holds.h"

namespace korvanel::seq {

// Where a song is on the clock: enough to say its position at any clock time, so the
// player can publish it to other threads as a copy.
struct Timeline {
    int64_t anchorClockUs = 0;  // clock time of song time anchorSongUs
    int64_t anchorSongUs = 0;
    uint32_t speedPercent = 100;  // song time per clock time
    int64_t pausedUs = 0;         // song time where a pause holds
    int64_t endUs = 0;
    // The pass of a loop before the anchor's, for the clock times before the seam
    // while the next pass has gone ahead.
    bool hasBefore = false;
    int64_t beforeClockUs = 0, beforeSongUs = 0;
    bool paused = false;
    bool ended = false;  // played to its end

    int64_t SongAt(int64_t clockUs) const;
    int64_t ClockAt(int64_t songUs) const;
    // Song time at clock time nowUs, within the song.
    int64_t PositionUs(int64_t nowUs) const;
};

// A song made as it plays (the click while recording has no end): it owns the
// sequence the scheduler plays and only appends to it, when asked, on the scheduler's
// thread.
class SequenceSource {
public:
    virtual ~SequenceSource() = default;
    // Makes the sequence hold every message due by song time untilUs and one after it
    // (or end there).
    virtual void ExtendTo(int64_t untilUs) = 0;
};

class Scheduler {
public:
    Scheduler(const Sequence& sequence, MessageSink& sink)
        : m_sequence(sequence), m_sink(sink), m_holds(sequence.tracks)
    {
        m_timeline.endUs = sequence.endUs;
    }
    // The same for the sequence of source, pulled from as it plays.
    Scheduler(const Sequence& sequence, MessageSink& sink, SequenceSource& source) : Scheduler(sequence, sink)
    {
        m_source = &source;
    }

    // Plays from song time startUs (clamped to the song), which is clock time nowUs.
    void Start(int64_t startUs, int64_t nowUs);
    // Hands over every message due by nowUs (plus the sink's lead). Returns the clock
    // time to be called again, or nullopt while paused, once ended or stopped.
    std::optional<int64_t> Process(int64_t nowUs);
    void Pause(int64_t nowUs);
    void Resume(int64_t nowUs);
    // Moves to song time songUs: the device left neutral, then the state there chased;
    // a paused song stays paused there (and chases at resume).
    void Seek(int64_t songUs, int64_t nowUs);
    // Plays on at percent of the song's own speed (1 to 1000) from the position now.
    void SetSpeed(uint32_t percent, int64_t nowUs);
    // Takes back what went ahead and leaves the device neutral; nothing more is played.
    void Stop();
    // Loops (nullopt: no more) from the position now, when it lies before the loop's
    // end; a span shorter than 10 ms once clamped to the song is no loop.
    void SetLoop(std::optional<LoopSpan> loop, int64_t nowUs);
    // Which tracks are heard, from the position now: what went ahead is handed again
    // without the silent tracks' notes, and the notes of tracks falling silent end at once.
    void SetMix(TrackMix mix, int64_t nowUs);

    bool Paused() const { return m_timeline.paused; }
    bool Ended() const { return m_timeline.ended; }
    bool Failed() const { return m_sink.Failed(); }
    const Timeline& GetTimeline() const { return m_timeline; }
    int64_t PositionUs(int64_t nowUs) const { return m_timeline.PositionUs(nowUs); }
    uint64_t PositionTick(int64_t nowUs) const { return m_sequence.tempo.TickAt(PositionUs(nowUs)); }

private:
    static constexpr size_t kNotSong = static_cast<size_t>(-1);
    // A message handed to a sink with a lead that may still be taken back.
    struct Handed {
        int64_t dueUs;
        size_t index;  // in the sequence, or kNotSong (the neutral end)
        uint32_t shortMsg;
        uint32_t sysexOffset, sysexLength;
        // A loop's seam: index is where the pass that ends there stopped.
        bool seam = false;
        // The pass it belongs to and that pass's anchor, to go back to when it is
        // taken back.
        uint32_t pass = 0;
        int64_t anchorClockUs = 0, anchorSongUs = 0;
        int32_t holder = -1;  // a chased pedal-down: the track that pressed it
    };
    // Which track sent each controller last, by channel (track + 1; 0: none): a pedal
    // the chase puts down is the track's that pressed it.
    using ControllerSenders = std::array<std::array<int32_t, 128>, 16>;

    void Hand(const Handed& h);
    void HandEvent(size_t index, int64_t dueUs);
    void HandShorts(const std::vector<uint32_t>& msgs, int64_t dueUs);
    // Drops what the sink holds; the song goes back to its first message dropped.
    // Returns the dropped messages that were not the song's own.
    std::vector<Handed> TakeBack();
    void Settle(int64_t beforeUs);
    void Chase(size_t end, bool sysex);
    // The state in force before the song's message end, and who sent each controller
    // last there; with sysex, the system exclusive before end is handed at once on the way.
    void StateBefore(size_t end, bool sysex, MidiState& state, ControllerSenders& senders);
    void Neutralise(int64_t dueUs);
    // The device as it plays h.
    void Played(const Handed& h);
    // Takes back what went ahead, runs change, and plays on from the position now on
    // a timeline anchored there.
    template <class Change>
    void Retime(int64_t nowUs, Change change);
    bool Looping() const { return m_loop && m_looping; }
    bool LastPass() const { return m_loop->count && m_pass + 1 >= m_loop->count; }
    void UpdateLooping(int64_t songUs);
    // Hands the seam at the loop's end and anchors the next pass at its start.
    void Seam();

    const Sequence& m_sequence;
    MessageSink& m_sink;
    SequenceSource* m_source = nullptr;
    Timeline m_timeline;
    size_t m_next = 0;
    bool m_stopped = true;  // until started
    bool m_chaseSysexAtResume = false;
    int64_t m_lastDueUs = 0;  // timed messages never go back in time
    int64_t m_lastPlayedDueUs = 0;
    std::deque<Handed> m_pending;  // handed ahead, in due order
    std::optional<LoopSpan> m_loop;
    bool m_looping = false;  // the position is before the loop's end
    uint32_t m_pass = 0;
    std::vector<uint32_t> m_loopChase;  // the state in force at the loop's start
    size_t m_loopFirst = 0;             // its first message
    ControllerSenders m_loopSenders{};  // who sent each controller chased there
    TrackMix m_mix;
    // What the device holds once every settled message played, and which track holds it.
    TrackHolds m_holds;
};

}  // namespace korvanel::seq
