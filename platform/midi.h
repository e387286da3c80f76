#pragma once
// The MIDI device functions the program uses, in the shapes of the Windows multimedia
// MIDI calls: device counts, product names, and an input device opened with a callback
// function and instance data. Implemented over RtMidi (ALSA sequencer or JACK); no
// RtMidi type or exception ever crosses this header.
//
// Error policy: every call returns an MMRESULT; MidiGetErrorText gives its text.
#include <cstdint>
#include <string>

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
constexpr uint32_t MIM_DATA = 0x3C3;      // param1: packed short message, param2: time stamp (ms)
constexpr uint32_t MIM_LONGDATA = 0x3C4;

constexpr uint32_t CALLBACK_FUNCTION = 0x30000;

struct MidiInDevice;                  // an open input device
using HMIDIIN = MidiInDevice*;

// Called on the MIDI back end's own thread, never on the UI thread: do no UI work,
// only hand the data on (post an event).
using MidiInProc = void (*)(HMIDIIN handle, uint32_t msg, uintptr_t instance,
                            uintptr_t param1, uintptr_t param2);

// Input devices: the system's MIDI input ports, in the back end's order.
uint32_t midiInGetNumDevs();
// Product name of input device id; on error name is left empty.
MMRESULT midiInGetDevName(uint32_t id, std::string& name);
MMRESULT midiInOpen(HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance,
                    uint32_t flags);
MMRESULT midiInStart(HMIDIIN handle);   // time stamps count from 0 from here
MMRESULT midiInStop(HMIDIIN handle);
MMRESULT midiInReset(HMIDIIN handle);
MMRESULT midiInClose(HMIDIIN handle);   // MMSYSERR_INVALHANDLE for a null or closed handle

// Output devices: 0 is the built-in synthesizer, then the system's MIDI output ports.
uint32_t midiOutGetNumDevs();
MMRESULT midiOutGetDevName(uint32_t id, std::string& name);

// Text of an error code (UTF-8).
MMRESULT midiGetErrorText(MMRESULT code, std::string& text);
