// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Standard MIDI File as comma-separated records, one a line, exactly as the midicsv
// tool writes them (record names, fields, quoting, octal escapes): the header record,
// each track between Start_track and End_track with absolute times, then End_of_file.
//
// It walks the file's bytes itself, by that tool's rules, which differ from the song
// reader's in a few places: the header's format and track count are taken whole (16
// bits, signed, as is the division); exactly the announced number of tracks is read,
// each where the one before it says it ends; a track is read as a block of its declared
// length, what the file lacks of it as zeros, and it ends at its end-of-track event or
// when the tool's count of its bytes runs out (WriteTrack in smf_csv.cpp), a little past
// its declared end for a track with no end-of-track event (read as zeros, and no
// End_track written; an event the count leaves too short is left at its record's
// "TRACK, TIME, "); a status byte F1 to FE other than FF stands alone
// ("Unknown_event"); a data byte with no running status in effect is an "Unknown_event,
// 00x" and is read again as the next delta time; a meta event shorter than its kind
// needs takes the bytes that follow it. Foreign chunks (which the tool refuses) are
// skipped as the song reader skips them.
// Plain C++; throws only std::bad_alloc.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace korvanel {

// Called with each piece of the text as it is made (about 64 KB at most); returns false
// to stop.
using CsvSink = std::function<bool(std::string_view text)>;

struct CsvOutcome {
    int code = 0;              // a load code (document/smf.h): 0 when the whole file was walked
    bool sinkStopped = false;  // the sink returned false: nothing more was written
    // Tracks whose walk read past their declared end, and how far. The tool reads those
    // bytes from beyond its block, where the zeros last only as far as its allocator
    // rounds the block up; past that its output depends on its heap.
    struct Overrun {
        uint64_t declared;
        uint64_t past;
    };
    std::vector<Overrun> overruns;
};

// Writes the records of the file's bytes to sink. After a structural error the records
// up to it have been written, End_of_file is not, and code says what went wrong; except
// for a file cut short inside its last track, which reads on as zeros, 64 KiB of them at
// most past the file's end (its End_track at the last time read if the zeros end inside
// an event), and ends with End_of_file, as the tool writes it, code still
// kLoadUnexpectedEnd.
CsvOutcome WriteSmfCsv(std::span<const uint8_t> bytes, const CsvSink& sink);

}  // namespace korvanel
