// SPDX-License-Identifier: GPL-3.0-or-later
#include "metronome/rhythm_song.h"

#include <algorithm>

namespace korvanel {

// Turns a pattern's text into a list position or a beat count, and turns RhythmParams into timed
// note messages. BuildRhythmSong takes each beat's message pair from RhythmBeatAt and adds the
// times, so both entry points share the same clamping. No state is kept between calls.
const char* const kRhythmPatternNames[kRhythmPatternCount + 1] = {
    "1:マーチ", "2:ワルツ", "3:スイング", "4:6/8", "5:4/4", "",
};
const int kRhythmPatternBeats[kRhythmPatternCount] = {2, 3, 4, 2, 4};

int PatternSelectionFromText(std::string_view stored)
{
    int n = stored.empty() ? -1 : stored.front() - '1';
    return n < 0 || n > 10 ? 0 : n;
}

int BeatsPerBarFromEntry(std::string_view entry)
{
    // "3:スイング" gives n = 2, hence 4 beats; a first character of '0' gives -1 and falls back to
    // entry 0.
    int n = entry.empty() ? -1 : entry.front() - '1';
    if (n < 0 || n >= kRhythmPatternCount) n = 0;
    return kRhythmPatternBeats[n];
}

namespace {
uint32_t NoteOn(int channel, int note, uint8_t velocity)
{
    uint32_t status = 0x90u + static_cast<uint32_t>(std::clamp(channel, 1, 16) - 1);
    uint32_t data1 = static_cast<uint32_t>(std::clamp(note, 0, 127));
    // Channel 1, note 56 and velocity 0x70 pack to 0x703890.
    return status | data1 << 8 | uint32_t{velocity} << 16;
}

// Each time comes from the beat number itself, so the dropped remainders never add up.
uint32_t BeatTime(int beat, int tempo)
{
    // At tempo 130, beat 3 starts at 1384 ms, where three steps of 461 would give 1383.
    return static_cast<uint32_t>(int64_t{beat} * 60000 / tempo);
}
}  // namespace

RhythmBeat RhythmBeatAt(const RhythmParams& params, int64_t beat)
{
    const bool accent = beat % std::max(params.beatsPerBar, 1) == 0;
    const int channel = accent ? params.ch1 : params.ch2;
    const int note = accent ? params.pitch1 : params.pitch2;
    return {NoteOn(channel, note, accent ? kAccentVelocity : kBeatVelocity), NoteOn(channel, note, 0)};
}

void BuildRhythmSong(const RhythmParams& params, RhythmSong& song)
{
    const int tempo = std::max(params.tempo, 1);
    for (int i = 0; i < kRhythmBeats; ++i) {
        const RhythmBeat beat = RhythmBeatAt(params, i);
        song[2 * i] = {BeatTime(i, tempo), beat.on};
        // Has the same time as the next beat's note-on but precedes it in the list, so a repeated
        // note is not silenced as it starts.
        song[2 * i + 1] = {BeatTime(i + 1, tempo), beat.off};
    }
    song[2 * kRhythmBeats] = {0, 0};
    song[2 * kRhythmBeats + 1] = {0, 0};
}

}  // namespace korvanel
