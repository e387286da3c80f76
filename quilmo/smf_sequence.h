// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's timed list of messages, built from the song records that the document's
// Standard MIDI File reader returns (the one reader of the format): channel messages
// and system exclusive (F0 and F7 forms), each track up to its end-of-track event;
// formats 0 and 1 merged by time, format 2 played track after track (see
// document/song_time.h). Meta events only give the tempo. A RIFF "RMID" file is
// unwrapped before its bytes reach the reader.
//
// Plain C++, no toolkit. Times are integer microseconds from the start; ticks become
// time in one place (korvanel::TempoMap).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/song.h"
#include "document/song_time.h"

namespace korvanel::seq {

struct TimedEvent {
    int64_t timeUs;
    uint64_t tick;         // in the song's clock (format 2: counted on across tracks)
    uint32_t shortMsg;     // packed short message, or 0 for a system exclusive message
    uint32_t sysexOffset;  // into Sequence::sysex (F0 form: bytes begin with F0)
    uint32_t sysexLength;
    uint16_t track = 0;  // the song's track it comes from (its number from 0)
};

struct Sequence {
    uint16_t format = 0;
    uint16_t tracks = 0;             // tracks read
    uint16_t division = 0;           // as in the header
    std::vector<TimedEvent> events;  // sorted by time; equal times keep track order
    std::vector<uint8_t> sysex;
    int64_t endUs = 0;  // the song's end (its longest track's end of track)
    uint64_t endTick = 0;
    TempoMap tempo;  // the song's clock, for positions in ticks
};

// The Standard MIDI File inside a RIFF "RMID" container (its "data" chunk), or bytes
// themselves when they are no such container.
std::span<const uint8_t> UnwrapRiffMidi(std::span<const uint8_t> bytes);

// Builds the sequence of a song read by the document's reader. False, with the reason
// in plain words, when the song has no time scale (division 0) or no track.
bool BuildSequence(const CSong& song, Sequence& sequence, std::string& error);

// Unwraps, reads with the document's reader and builds. A file whose header the reader
// refuses is refused with the reader's message; of a file that breaks off in a track,
// the tracks read whole are played (as the window shows them).
bool ReadSequence(const uint8_t* data, size_t size, Sequence& sequence, std::string& error);

}  // namespace korvanel::seq
