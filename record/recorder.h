// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recording from MIDI input, the part that needs no toolkit and no MIDI library: the
// fixed events that open every recorded track, the event made from each received short
// message, the end of track, and the title text shown while recording. Shared by the
// view's record command and by korvanel-cli record, so both record the same way.
//
// Runs on whichever single thread consumes the input (the UI thread in the program, the
// main thread in korvanel-cli); nothing here locks.
// Error policy: there are no errors; every received value gives an event.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "document/song.h"

namespace korvanel {

// Header of a recorded song. With the tempo below, one tick is one millisecond, the
// unit of the input's time stamps, so deltas are stored as they were measured.
constexpr uint16_t kRecordedFormat = 0;
constexpr uint16_t kRecordedTrackCount = 1;
constexpr uint16_t kRecordedDivision = 1024;

// One fixed event as bytes: status, second byte, the rest.
struct FixedEventBytes {
    const uint8_t* bytes;
    int count;
};

// In track order: time signature 4/4 (24 clocks per click, 8 thirty-seconds per quarter),
// key signature C major, tempo 1,024,000 microseconds per quarter (0F A0 00).
extern const std::array<FixedEventBytes, 3> kRecordedFixedEvents;

// The event for count bytes at delta 0: the first byte is the status, the second the
// second byte, the rest the data. A count below 2 leaves the missing bytes 0.
CMIDIEvent MakeFixedEvent(const uint8_t* bytes, int count);

// The end of a recorded track: meta 0x2F at delta 1.
CMIDIEvent MakeRecordedEndOfTrack();

// The longest delta a Standard MIDI File holds (four bytes of variable length).
constexpr uint32_t kMaxRecordedDelta = 0x0FFFFFFF;

// One received short message as stored and as passed on to the through output.
struct ReceivedMessage {
    CMIDIEvent event;
    uint8_t status;  // after the velocity-0 rule: a note on with velocity 0 is a note off
    uint8_t data1;
    uint8_t data2;
    uint32_t prevTime;  // what the next message's delta counts from
};

// time: ms since the input started; message: packed (status bits 0-7, data 1 bits 8-15,
// data 2 bits 16-23); prevTime: time of the message stored before (0 for the first).
// A time stamp earlier than prevTime gives delta 0 and leaves prevTime as it was: a
// negative delta cannot be written, and the song's time never runs backwards. A gap
// longer than kMaxRecordedDelta is stored as kMaxRecordedDelta.
ReceivedMessage ConvertReceived(uint32_t time, uint32_t message, uint32_t prevTime);

// "録音中 %ld ms - %x %x %x" with the time and the three bytes as received (UTF-8).
std::string RecordingTitle(uint32_t time, uint32_t message);

// Sets the header values of a recorded song (format 0, one track, division 1024).
void SetRecordedHeader(CSong& song);

// A take recorded to the click is kept in bars: the click's tempo and time signature
// and a musical division, tick 0 on the first beat after the count-in bar.
constexpr uint16_t kBarsDivision = 480;

// Where the take stands on the output's clock (microseconds, midiOutClockUs), which
// the click is due on. Times are ticks of kBarsDivision a beat.
struct TakeBars {
    uint32_t usPerQuarter = 500'000;  // the click's beat
    int beatsPerBar = 4;
    int64_t inputStartClockUs = 0;  // the clock when the input's time stamps count 0
    int64_t tickZeroClockUs = 0;    // the first beat after the count-in

    // The tick of a message stamped inputMs (ms since the input started), rounded to
    // the nearest. One that came during the count-in is kept at tick 0, so a first note
    // played a little ahead of the beat, a pedal or a program chosen, is not lost.
    uint32_t TickOf(uint32_t inputMs) const;
    // Whether a message stamped inputMs came before the take's first beat.
    bool InCountIn(uint32_t inputMs) const;
};

// A note that began and ended during the count-in would be kept as a note of no length
// at tick 0: its note off (as ConvertReceived stores it) takes its note on out of the
// track instead. True when it did, and the note off is not to be stored either.
bool DropCountInNote(CMIDITrack& track, const CMIDIEvent& noteOff);

// A take to a click whose count-in bar (beatsPerBar beats of beatUs) starts at
// firstBeatUs, with the input started when the clock read inputStartClockUs.
TakeBars MakeTakeBars(int64_t firstBeatUs, int64_t beatUs, int beatsPerBar, int64_t inputStartClockUs);

// In track order, as the fixed events of a take in milliseconds: time signature
// beatsPerBar/4 (24 clocks per click, 8 thirty-seconds per quarter), key signature C
// major, tempo usPerQuarter.
std::array<CMIDIEvent, 3> MakeBarsFixedEvents(const TakeBars& bars);

// Sets the header values of a take in bars (format 0, one track, kBarsDivision).
void SetBarsHeader(CSong& song);

// One take from its start to its finish: the one recording state machine, used by the
// program's record command (view/record_session.h) and by korvanel-cli record. The take
// is kept as a song of its own (the header of its kind, its one track) while it grows.
class Recorder {
public:
    // Starts a new track holding the fixed events; time stamps count from 0.
    void Start();
    // The same for a take in bars: time stamps become ticks of bars.
    void Start(const TakeBars& bars);
    bool IsRecording() const { return !m_take.m_arrTracks.empty(); }

    // What Receive did with one message.
    struct Stored {
        ReceivedMessage received;
        bool stored = false;  // false: not recording, or a count-in note taken out instead
    };
    // Stores one message; a call while not recording stores nothing.
    Stored Receive(uint32_t time, uint32_t message);
    // Appends the end of track and hands the track over; null when not recording.
    std::unique_ptr<CMIDITrack> Finish();
    // The same, as the whole song of the take (its header, its track when recording).
    CSong FinishSong();
    // Events stored so far, the fixed ones included.
    size_t EventCount() const { return IsRecording() ? m_take.m_arrTracks[0]->m_arrEvents.size() : 0; }

    // The take so far: the header of its kind and, while recording, its one track.
    const CSong& Song() const { return m_take; }
    // The take's time: the time stamp (or tick, in bars) of the message stored last.
    uint32_t PrevTime() const { return m_dwPrevTime; }
    // The same in microseconds: a millisecond a tick, or in bars the ticks through the
    // take's tempo (what a player of the take reaches at that event).
    int64_t PrevTimeUs() const;
    // Gives song the header of the take last started (format 0, one track, its division).
    void SetHeader(CSong& song) const;
    // The take as Finish would make it now, while it goes on (to save it elsewhere).
    CSong FinishedCopy() const;

private:
    CSong m_take;
    uint32_t m_dwPrevTime = 0;
    std::optional<TakeBars> m_bars;
};

}  // namespace korvanel
