// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MIDI device functions the program uses, in the shapes of the Windows multimedia
// MIDI calls: device counts, product names, and an input device opened with a callback
// function and instance data. Implemented over RtMidi (ALSA sequencer or JACK); no
// RtMidi type or exception ever crosses this header.
//
// Error policy: every call returns an MMRESULT; midiGetErrorText gives its text, and
// midiLastErrorDetail() the particular reason of the last failure on the calling thread
// (which port, which audio outputs were tried). Nothing here throws.
//
// Back end: KORVANEL_MIDI_API=alsa|jack forces one; otherwise the ALSA sequencer when
// /dev/snd/seq exists, else JACK when a server runs, else none (no devices but the
// built-in synthesizer). On JACK the process has one client "Korvanel" with the ports
// "out" and "in": opening a device connects that port to it, and other programs may
// connect to them too (what reaches "in" goes to every started input). On ALSA each
// open port is a client "Korvanel" of its own. Our own ports never appear in the lists.
#include <cstddef>
#include <cstdint>
#include <string>

// Built as libkorvanel-midi.so: one copy of the device state for the program and the
// libraries in a process.
#if defined(KORVANEL_MIDI_BUILD)
#define KORVANEL_MIDI_API __attribute__((visibility("default")))
#else
#define KORVANEL_MIDI_API
#endif

using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;

// Messages given to an input callback.
constexpr uint32_t MIM_OPEN = 0x3C1;
constexpr uint32_t MIM_CLOSE = 0x3C2;
constexpr uint32_t MIM_DATA = 0x3C3;  // param1: packed short message, param2: time stamp (ms)
constexpr uint32_t MIM_LONGDATA = 0x3C4;

constexpr uint32_t MIM_ERROR = 0x3C5;
constexpr uint32_t MIM_LONGERROR = 0x3C6;
// Ours: the device went away (its port, or the MIDI server); nothing more arrives.
// midiInCheck then says why. Called on the back end's thread, once.
constexpr uint32_t MIM_LOST = 0x3D0;

constexpr uint32_t CALLBACK_FUNCTION = 0x30000;

struct MidiInDevice;  // an open input device
using HMIDIIN = MidiInDevice*;

// Called on the MIDI back end's own thread, never on the UI thread: do no UI work,
// only hand the data on (post an event).
using MidiInProc = void (*)(HMIDIIN handle, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2);

// Input devices: the system's MIDI input ports, in the back end's order.
//
// What an open input passes on: every channel message and the system messages of one to
// three bytes (song position, song select, tune request, start, continue, stop, reset),
// each as MIM_DATA with param1 = the packed short message and param2 = milliseconds since
// midiInStart to when the message arrived (on JACK its own frame time; on ALSA the
// monotonic clock when the back end hands it over).
// Dropped on purpose: system exclusive (this layer has no long buffers), MIDI timing
// clock and MTC quarter frames (dozens a second, noise in a recording) and active
// sensing. Messages arriving before midiInStart or after midiInStop/midiInReset are
// dropped. The callback also gets MIM_OPEN at open and MIM_CLOSE at close, on the
// calling thread.
KORVANEL_MIDI_API uint32_t midiInGetNumDevs();
// Product name of input device id; on error name is left empty.
KORVANEL_MIDI_API MMRESULT midiInGetDevName(uint32_t id, std::string& name);
KORVANEL_MIDI_API MMRESULT midiInOpen(HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance,
                                      uint32_t flags);
KORVANEL_MIDI_API MMRESULT midiInStart(HMIDIIN handle);  // time stamps count from 0 from here
KORVANEL_MIDI_API MMRESULT midiInStop(HMIDIIN handle);
KORVANEL_MIDI_API MMRESULT midiInReset(HMIDIIN handle);
KORVANEL_MIDI_API MMRESULT midiInClose(HMIDIIN handle);  // MMSYSERR_INVALHANDLE for a null or closed handle
// MMSYSERR_NODRIVER (and the reason in midiLastErrorDetail()) once the device is lost.
KORVANEL_MIDI_API MMRESULT midiInCheck(HMIDIIN handle);
// How many messages the input lost since midiInStart because the system was too busy to
// take them (on JACK: a port buffer or our queue was full; every open input shares the
// one port "in", so each counts them all). The ALSA sequencer gives no count: 0 there.
KORVANEL_MIDI_API MMRESULT midiInGetDropped(HMIDIIN handle, uint64_t* count);

// Output devices: 0 is the built-in synthesizer, then the system's MIDI output ports.
KORVANEL_MIDI_API uint32_t midiOutGetNumDevs();
KORVANEL_MIDI_API MMRESULT midiOutGetDevName(uint32_t id, std::string& name);

struct MidiOutDevice;  // an open output device
using HMIDIOUT = MidiOutDevice*;

// Opens output device id. Device 0 loads the SoundFont and opens an audio output
// (PipeWire, PulseAudio, JACK or ALSA, the first that answers); when none answers the
// open fails with MMSYSERR_NODRIVER and midiLastErrorDetail() says so.
KORVANEL_MIDI_API MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t id);
// Sends a packed short message at once. Safe to call from several threads.
KORVANEL_MIDI_API MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t msg);
// Sends a system exclusive message (F0 ... F7) or other raw bytes at once.
KORVANEL_MIDI_API MMRESULT midiOutLongMsg(HMIDIOUT handle, const uint8_t* data, size_t size);
// Timed sends: the message leaves at dueUs on the output's own clock (midiOutClockUs),
// at its own frame on JACK; a device that cannot schedule sends at once. Hand messages
// over midiOutGetLeadTime() before their time, in time order per handle. Once the
// device is lost every send fails with MMSYSERR_NODRIVER.
KORVANEL_MIDI_API MMRESULT midiOutShortMsgAt(HMIDIOUT handle, uint32_t msg, int64_t dueUs);
KORVANEL_MIDI_API MMRESULT midiOutLongMsgAt(HMIDIOUT handle, const uint8_t* data, size_t size, int64_t dueUs);
// The clock timed sends are due on, in microseconds (any origin, never going back):
// the monotonic clock (std::chrono::steady_clock) unless the device has a clock of its
// own (an audio clock). 0 for a closed handle. A JACK output's is the server's frame
// counter at its nominal rate: it read the monotonic clock when the process first met the
// server and runs at the audio clock's pace from there (a microsecond of it is one of the
// monotonic clock's, to within the sound card's drift; the dummy server keeps within
// 0.1 ms of it, xruns or not). A message due at T goes at frame T * rate / 1e6 (from
// that origin), exactly.
KORVANEL_MIDI_API int64_t midiOutClockUs(HMIDIOUT handle);
// Microseconds ahead of its time a timed message should be handed over (0 for a
// device that sends at once, or a closed handle).
KORVANEL_MIDI_API int64_t midiOutGetLeadTime(HMIDIOUT handle);
// Drops the timed messages not yet sent (and waits until they are gone).
KORVANEL_MIDI_API MMRESULT midiOutDropTimed(HMIDIOUT handle);
// The same, telling which went: every timed message due before *sentBeforeUs (on
// midiOutClockUs) has been sent, every one due at or after it was dropped.
KORVANEL_MIDI_API MMRESULT midiOutDropTimedAt(HMIDIOUT handle, int64_t* sentBeforeUs);
// Drops the timed messages not yet sent, then silences the device: all notes off and
// all sound off on every channel.
KORVANEL_MIDI_API MMRESULT midiOutReset(HMIDIOUT handle);
KORVANEL_MIDI_API MMRESULT midiOutClose(HMIDIOUT handle);  // MMSYSERR_INVALHANDLE for a null or closed handle

// Text of an error code (UTF-8).
KORVANEL_MIDI_API MMRESULT midiGetErrorText(MMRESULT code, std::string& text);
inline MMRESULT midiInGetErrorText(MMRESULT code, std::string& text)
{
    return midiGetErrorText(code, text);
}

// The particular reason of the last failed call on this thread, in plain words; empty
// when the last call succeeded.
KORVANEL_MIDI_API std::string midiLastErrorDetail();

// The SoundFont that output device 0 loads from its next open on; empty: the default
// (TimGM6mb). A missing or unreadable one makes that open fail, midiLastErrorDetail()
// saying so.
KORVANEL_MIDI_API void midiSetSoundFont(const std::string& path);

// Which back end the device lists come from: "ALSA", "JACK" or "none".
KORVANEL_MIDI_API const char* midiBackendName();
