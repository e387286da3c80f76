// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// quilmo: playback of a MIDI file, direct MIDI output, timed output of a message list,
// and the callback for MIDI input. The "window" of each call is the wxEvtHandler that
// receives the library's notifications (posted with wxQueueEvent, so thread-safe).
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>

#include "interfaces/direct_song.h"
#include "platform/midi.h"
#include "metronome/rhythm_song.h"

#if defined(QUILMO_BUILD)
#define QUILMO_API __attribute__((visibility("default")))
#else
#define QUILMO_API
#endif

class CSong;

// DirectSongEvent: one entry of a timed message list (interfaces/direct_song.h).

// Results of MCIPlayMIDIFile beyond the MMRESULT codes of platform/midi.h.
constexpr uint32_t MCIERR_FILE_NOT_FOUND = 275;  // the file cannot be opened or read
constexpr uint32_t MCIERR_INVALID_FILE = 296;    // it is not a MIDI file that can be played

// The window messages of the original program, kept as event ids.
constexpr int WM_MIDIINDATA = 0x1400;
// Ours: EVT_MIDIINDATA with this id and no block says the input device went away.
constexpr int WM_MIDIINLOST = 0x1401;
constexpr int MM_MCINOTIFY = 0x3B9;
constexpr int MCI_NOTIFY_FAILURE = 0x0008;  // EVT_MCINOTIFY's int: the device went away

// The input block posted with each received short message.
struct MidiInBlock {
    uint32_t dwTime;  // ms since the input device was started
    uint32_t dwMsg;   // packed short message as received
};

// Posted for every short message received; owns its block. The handler takes the
// block with TakeBlock() (and so frees it); an event nobody takes frees it itself.
class QUILMO_API MidiInDataEvent : public wxEvent {
public:
    MidiInDataEvent(wxEventType type, int id, std::unique_ptr<MidiInBlock> block);
    std::unique_ptr<MidiInBlock> TakeBlock() { return std::move(m_block); }
    wxEvent* Clone() const override;

private:
    std::unique_ptr<MidiInBlock> m_block;
};

wxDECLARE_EXPORTED_EVENT(QUILMO_API, EVT_MIDIINDATA, MidiInDataEvent);
// End of file playback (the MCI notification). Carries nothing that the view reads.
wxDECLARE_EXPORTED_EVENT(QUILMO_API, EVT_MCINOTIFY, wxThreadEvent);

// Plays the file on a player thread through the output device chosen (QuilmoSetOutputChoice);
// returns once playing. At the end, or
// after a stop, EVT_MCINOTIFY is posted to window; when playback stopped because the
// device went away (its port or the MIDI server), the event's int is
// MCI_NOTIFY_FAILURE and its string says why in plain words. Returns 0, or an MMRESULT when it cannot play
// (the reason then is in QuilmoLastError()).
QUILMO_API uint32_t MCIPlayMIDIFile(const char* path, wxEvtHandler* window);
// Stops playback and leaves the output neutral: every note off, the pedals up, pitch
// bend centred and the controllers reset on the channels the song touched.
QUILMO_API uint32_t MCIStopMIDIFile();

// Beyond the original interface: the position of the file playing.
// MCIPlayMIDIFile from startMs milliseconds into the song: the controllers, programs
// and pitch bends in force there (and the system exclusive messages before it) are
// sent first, then the song plays on from there.
QUILMO_API uint32_t MCIPlayMIDIFileFrom(const char* path, wxEvtHandler* window, uint32_t startMs);
// Pause leaves the output neutral as a stop does; resume sends the state in force at
// the paused point again (the pedals as the song holds them there) and goes on from
// the same tick, at the tempo in force there. MMSYSERR_INVALHANDLE when no file plays.
QUILMO_API uint32_t MCIPauseMIDIFile();
QUILMO_API uint32_t MCIResumeMIDIFile();
// Moves the playing (or paused) file to ms milliseconds into the song, chasing as above.
QUILMO_API uint32_t MCISeekMIDIFile(uint32_t ms);
// The same with the point given as a tick of the song (format 2: counted on across its
// tracks), so that the events at that tick are the first played.
QUILMO_API uint32_t MCISeekMIDIFileTick(uint32_t tick);
// Plays a song held in memory as MCIPlayMIDIFileFrom plays a file, from the song's tick
// startTick (0: from the start; chasing as above); the song is copied, so the caller may change it at once. The position
// and control calls above apply to it. MCIERR_INVALID_FILE when it has no time scale
// or no track.
QUILMO_API uint32_t MCIPlayMIDISong(const CSong& song, wxEvtHandler* window, uint32_t startTick);
// Plays on at percent (1 to 1000) of the song's own speed, from where it is now.
QUILMO_API uint32_t MCISetMIDIFileSpeed(uint32_t percent);

// Beyond the original interface: practice playback, none of it kept in the song. Each
// setting holds for the song playing (taking effect at once, without a gap or a
// doubled note) and for every later play, until it is set again.
struct MCIPractice {
    // A loop from loopStart to loopEnd (exclusive): ticks of the song's clock, or with
    // loopInMs milliseconds. loopEnd <= loopStart, or a loop shorter than 10 ms of the
    // song: no loop. It plays loopCount times,
    // then the song ends at loopEnd (0: until stopped); a play or seek from at or past
    // loopEnd plays on without it.
    bool loopInMs = false;
    uint32_t loopStart = 0, loopEnd = 0, loopCount = 0;
    uint32_t tempoPercent = 100;  // of the song's own tempo, 50 to 200
    // By track number, from 0. A silent track (muted, or another track soloed and it
    // not) plays no notes; its controllers, programs and bends still go. Muting a
    // track playing ends the notes it started at once, and lifts a holding pedal (64,
    // 66) of the channel only when the track that pressed it is silent too.
    std::vector<bool> muted, soloed;
};
QUILMO_API uint32_t MCISetMIDIPractice(const MCIPractice& practice);
// All notes off (123), pedals up (64, 66, 67), controllers reset (121) and pitch bend
// centred on all 16 channels of the output device chosen; a song playing stops first.
QUILMO_API uint32_t MIDIOutPanic();

struct MCIFilePosition {
    uint32_t ms = 0;        // song time now sounding
    uint32_t tick = 0;      // the tick at that time (format 2: counted on across tracks)
    uint32_t lengthMs = 0;  // the whole song
    bool paused = false;
    bool ended = false;  // played to its end (the notification is on its way)
};
// Where the file playing is now. MMSYSERR_INVALHANDLE when no file plays.
QUILMO_API uint32_t MCIGetMIDIFilePosition(MCIFilePosition* position);

// Opens the direct output (the output device chosen). 0 is success; an open of an open
// output returns 0. With a word other than 0 (the rhythm machine's), window is told
// when a song stops because the output went away (its port, or the MIDI or audio
// server): EVT_MCINOTIFY with the int MCI_NOTIFY_FAILURE and the reason in plain words
// as its string (also in QuilmoLastError()); the output stays open until the close.
QUILMO_API uint32_t MIDIOutDirectOpen(wxEvtHandler* window, uint32_t word);
// Sends one short message at once.
QUILMO_API void MIDIOutDirectData(uint8_t status, uint8_t data1, uint8_t data2);
// Plays the list in the background (copied up to its {0, 0} entry when handed over);
// returns at once. Its end, like a close, leaves the output neutral on its channels. A
// song handed over after a close still sounds (the output reopens).
QUILMO_API void MIDIOutDirectSong(const DirectSongEvent* song);
// Stops any song and closes the output; harmless when nothing is open.
QUILMO_API uint32_t MIDIOutDirectClose(uint32_t word);
// Beyond the original interface: how many times the direct output has been opened on a
// device so far. A sender that sets the device up (the on-screen keyboard's program
// change) does so again when the count has moved: the output was closed and opened anew,
// perhaps on another device.
QUILMO_API uint32_t MIDIOutDirectOpenCount();

// Beyond the original interface: the click while recording, on the direct output (so a
// recording's through and the click share the one output device).
struct QuilmoClickStart {
    int64_t firstBeatUs = 0;  // the count-in's first beat, on MIDIOutDirectClockUs()
    int64_t beatUs = 0;       // every beat this long (the minute / tempo, whole µs)
    int beatsPerBar = 1;      // the count-in is one bar: the take starts at beat beatsPerBar
};
// Opens the output as MIDIOutDirectOpen(window, 0) does and plays the rhythm pattern of
// params bar after bar until MIDIOutDirectClickStop or MIDIOutDirectClose(0), a click
// already playing first stopped. While it plays, a close by the rhythm machine (a word
// other than 0) stops only its song and keeps the output open. 0, or an MMRESULT when
// the output cannot be opened (the reason then is in QuilmoLastError()).
QUILMO_API uint32_t MIDIOutDirectClickStart(const korvanel::RhythmParams& params, QuilmoClickStart* start);
// Stops the click and leaves its channels neutral; harmless when none plays.
QUILMO_API void MIDIOutDirectClickStop();
// The clock of the open direct output (midiOutClockUs), which its timed messages are
// due on; 0 when it is closed.
QUILMO_API int64_t MIDIOutDirectClockUs();

// The input callback for midiInOpen: instance is the wxEvtHandler* to post to. For each
// short message (MIM_DATA) it posts EVT_MIDIINDATA with a new block; when the device
// went away (MIM_LOST), EVT_MIDIINDATA with the id WM_MIDIINLOST and no block; nothing else.
QUILMO_API void MidiInCall(HMIDIIN handle, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2);

// Beyond the original interface: the output chosen in the MIDI settings, handed over by
// the program and korvanel-cli (quilmo reads no settings): the number and the name the
// device had when chosen (name empty: none known, the number counts). Every open finds
// the name among the outputs there at that moment and refuses, saying why, when none
// has it. Until it is called, output 0.
QUILMO_API void QuilmoSetOutputChoice(int number, const char* name);
// korvanel-cli's --out: this device number instead of the choice (-1: the choice again);
// and the plain-words reason of the last failure.
QUILMO_API void QuilmoSetOutputDevice(int device);
QUILMO_API const char* QuilmoLastError();
