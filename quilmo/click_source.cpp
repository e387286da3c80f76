// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/click_source.h"

#include <algorithm>

namespace korvanel::seq {

int64_t ClickBeatUs(int tempo)
{
    // A tempo event holds at most 0xFFFFFF µs a quarter: slower than that (below 4 beats
    // a minute) the click goes at the slowest a take can store.
    return std::min<int64_t>(60'000'000 / std::max(tempo, 1), 0xFFFFFF);
}

ClickSource::ClickSource(const RhythmParams& params)
    : m_params(params), m_beatUs(ClickBeatUs(params.tempo)), m_beatsPerBar(std::max(params.beatsPerBar, 1))
{
    m_params.beatsPerBar = m_beatsPerBar;
    ExtendTo(0);  // the count-in's first bar is there before the scheduler starts
}

void ClickSource::ExtendTo(int64_t untilUs)
{
    // Whole bars, so that the song always ends on a bar line after untilUs; each time
    // comes from the beat number itself, so nothing drifts however long the take.
    while (m_sequence.endUs <= untilUs || m_sequence.events.empty()) {
        for (int i = 0; i < m_beatsPerBar; ++i, ++m_nextBeat) {
            const RhythmBeat beat = RhythmBeatAt(m_params, m_nextBeat);
            m_sequence.events.push_back({m_nextBeat * m_beatUs, 0, beat.on, 0, 0});
            m_sequence.events.push_back({(m_nextBeat + 1) * m_beatUs, 0, beat.off, 0, 0});
        }
        m_sequence.endUs = m_nextBeat * m_beatUs;
    }
}

}  // namespace korvanel::seq
