// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device calls that recording makes, gathered in one table that the view hands to
// its take's session (view/record_session.h), so that GUI tests can give it a fake
// input device in place of the system's (no device, a failing open, input at chosen
// times). By default: the platform's MIDI input functions and quilmo's input callback
// and direct output. UI thread only.
#include <cstdint>
#include <string>

#include "interfaces/quilmo.h"
#include "platform/midi.h"

struct RecordDeviceCalls {
    uint32_t (*inGetNumDevs)();
    MMRESULT (*inGetDevName)(uint32_t id, std::string& name);  // the chosen input is found by its name
    MMRESULT (*inOpen)(HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance, uint32_t flags);
    MMRESULT (*inGetErrorText)(MMRESULT code, std::string& text);
    MMRESULT (*inReset)(HMIDIIN handle);
    MMRESULT (*inStart)(HMIDIIN handle);
    MMRESULT (*inStop)(HMIDIIN handle);
    MMRESULT (*inClose)(HMIDIIN handle);
    MidiInProc inCallback;  // given to inOpen
    uint32_t (*outDirectOpen)(wxEvtHandler* window, uint32_t word);
    void (*outDirectData)(uint8_t status, uint8_t data1, uint8_t data2);
    // The click of a take to the click, on the direct output, and that output's clock.
    uint32_t (*clickStart)(const korvanel::RhythmParams& params, QuilmoClickStart* start);
    void (*clickStop)();
    int64_t (*outClockUs)();
    MMRESULT (*inGetDropped)(HMIDIIN handle, uint64_t* count);  // messages lost since the start
};

// The system's calls.
RecordDeviceCalls SystemRecordDevices();
