// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The metronome song of the rhythm machine: 100 beats of note-on/note-off pairs as a
// timed message list, then two all-zero entries that end it. Plain C++: no toolkit,
// no MIDI library, so the command line and the tests build it exactly as the dialog.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvanel {

// One entry: time in ms from the song's start (not a delta) and a packed short message
// (status bits 0-7, note bits 8-15, velocity bits 16-23, bits 24-31 zero). The same
// layout as quilmo's DirectSongEvent; the dialog checks that where both are visible.
struct RhythmSongEntry {
    uint32_t dwTime;
    uint32_t dwMsg;
    friend bool operator==(const RhythmSongEntry&, const RhythmSongEntry&) = default;
};
static_assert(sizeof(RhythmSongEntry) == 8 && offsetof(RhythmSongEntry, dwMsg) == 4);

constexpr int kRhythmBeats = 100;
constexpr int kRhythmSongEntries = 2 * kRhythmBeats + 2;  // 202: the notes, then two ends
using RhythmSong = std::array<RhythmSongEntry, kRhythmSongEntries>;

constexpr int kRhythmPatternCount = 5;
// The pattern list's entries in list order (pattern number - 1), ended by an empty
// text, and the beats per bar of each.
extern const char* const kRhythmPatternNames[kRhythmPatternCount + 1];
extern const int kRhythmPatternBeats[kRhythmPatternCount];

constexpr uint8_t kAccentVelocity = 0x70;  // the first beat of each bar
constexpr uint8_t kBeatVelocity = 0x60;    // every other beat

// The values Start reads from the dialog's texts, as converted numbers.
struct RhythmParams {
    int tempo = 120;  // beats per minute
    int ch1 = 1;      // first beat of each bar: channel 1..16 and note
    int pitch1 = 56;
    int ch2 = 1;  // every other beat
    int pitch2 = 50;
    int beatsPerBar = 2;
};

// The list entry a stored pattern text selects when the dialog opens: its first
// character minus '1'; outside 0..10 (an empty text too) it is 0. 5 to 10 name no
// entry, which leaves the list without a selection (the caller checks the range).
int PatternSelectionFromText(std::string_view stored);

// Beats per bar of the pattern whose entry text is given (its first character is the
// pattern number). A text that names no pattern (nothing selected) uses the first one.
int BeatsPerBarFromEntry(std::string_view entry);

// Builds the song. Values the arrows can never produce are made safe here so that no
// invalid byte is ever sent: a tempo below 1 counts as 1, channels are clamped to
// 1..16 and notes to 0..127; beatsPerBar below 1 counts as 1.
void BuildRhythmSong(const RhythmParams& params, RhythmSong& song);

// Beat number beat (from 0) of the pattern, made safe as above: the note-on that
// starts it (accented on the first beat of each bar) and the same note-on with
// velocity 0 that ends it. The song above and the click while recording share it.
struct RhythmBeat {
    uint32_t on;
    uint32_t off;
};
RhythmBeat RhythmBeatAt(const RhythmParams& params, int64_t beat);

}  // namespace korvanel
