// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A summary of a loaded song for korvanel-cli info: header values, length in ticks and
// seconds (from the tempo map), the first tempo, time and key signature, the track
// names and the events counted by kind, as text for people or one JSON object.
// Plain C++; throws only std::bad_alloc.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/smf.h"
#include "document/song.h"

namespace korvanel {

// Kinds of events, in the order they are printed.
enum EventKind : size_t {
    kNoteOff,
    kNoteOn,
    kPolyPressure,
    kControlChange,
    kProgramChange,
    kChannelPressure,
    kPitchBend,
    kSystemExclusive,
    kMeta,
    kOtherSystem,
    kEventKindCount
};
const char* EventKindName(size_t kind);  // "note_off", ...

struct SongInfo {
    int format = 0;
    int tracksAnnounced = 0;
    int tracksHeld = 0;
    int division = 0;
    uint64_t ticks = 0;             // the latest event's time over all tracks
    std::optional<double> seconds;  // none when the division gives no time (0)
    double firstTempoBpm = 120;     // 120 when the song has no tempo event
    bool tempoGiven = false;
    size_t tempoEvents = 0;
    std::string timeSignature;            // "4/4", empty when none
    std::string keySignature;             // "E♭ major", empty when none
    std::vector<std::string> trackNames;  // UTF-8, one a track held ("" for none)
    std::array<uint64_t, kEventKindCount> events{};
    uint64_t eventCount = 0;
    bool loadedWhole = false;
    std::string loadMessage;  // the load's message when not whole
};

SongInfo SummarizeSong(const CSong& song, const LoadOutcome& outcome);

// "name: value" lines, after a first line "file: NAME".
std::string SongInfoText(const SongInfo& info, const std::string& name);
// One JSON object on one line, with its newline; its first key is "schema".
inline constexpr int kSongInfoJsonSchema = 1;
std::string SongInfoJson(const SongInfo& info, const std::string& name);

// Text of a file as UTF-8: kept when it is valid UTF-8, else read as CP932 (the
// program's own code page), else each byte above ASCII as U+FFFD.
std::string TextAsUtf8(const uint8_t* data, size_t size);

}  // namespace korvanel
