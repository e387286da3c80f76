// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The click while recording: the rhythm machine's pattern bar after bar, without end,
// as a sequence the scheduler pulls from (SequenceSource). Beat i starts at song time
// i * BeatUs() and sounds for the whole beat, as in the rhythm machine's song; the first
// bar is the count-in, so the take's first beat is at CountInUs().
//
// BeatUs is the minute divided by the tempo in whole microseconds: the tempo a take
// recorded to the click stores, so its beats and the click's fall on the same times.
//
// Plain C++, no toolkit. Runs on the scheduler's thread (ExtendTo) or before it starts.
#include <cstdint>

#include "quilmo/scheduler.h"
#include "metronome/rhythm_song.h"

namespace korvanel::seq {

// Microseconds a beat at tempo beats a minute, at most 0xFFFFFF (what a take's tempo
// event holds).
int64_t ClickBeatUs(int tempo);

class ClickSource final : public SequenceSource {
public:
    explicit ClickSource(const RhythmParams& params);

    const Sequence& GetSequence() const { return m_sequence; }
    void ExtendTo(int64_t untilUs) override;

    int64_t BeatUs() const { return m_beatUs; }
    int BeatsPerBar() const { return m_beatsPerBar; }
    int64_t CountInUs() const { return m_beatUs * m_beatsPerBar; }

private:
    RhythmParams m_params;
    int64_t m_beatUs;
    int m_beatsPerBar;
    int64_t m_nextBeat = 0;  // the first beat not yet in the sequence
    Sequence m_sequence;
};

}  // namespace korvanel::seq
