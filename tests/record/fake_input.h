// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fake MIDI input device for the view's recording tests, handed to the view's take
// (View()->SetRecordDevices, view/view_record_devices.h). It keeps every call it gets, in
// order, and hands received messages to the real MidiInCall as a device would.
// UI thread only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "view/view_record_devices.h"

namespace korvanel::test {

inline uint32_t Pack(uint8_t status, uint8_t d1, uint8_t d2)
{
    return status | (d1 << 8) | (d2 << 16);
}

struct FakeDevice {
    uint32_t count = 1;
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT closeResult = MMSYSERR_NOERROR;
    uint64_t dropped = 0;  // messages it says it lost since the start
    bool open = false;
    MidiInProc callback = nullptr;
    uintptr_t instance = 0;
    std::vector<std::string> calls;
    // The click: the output's clock as the view reads it, and the count-in's first beat
    // on it that a click start reports.
    int64_t clockUs = 50'000'000;
    int64_t firstBeatUs = 50'020'000;
    uint32_t clickResult = MMSYSERR_NOERROR;
};
inline FakeDevice g_fake;

// The name the fake lists input id under.
inline std::string FakeName(uint32_t id)
{
    return "Fake Keyboard " + std::to_string(id);
}

inline char g_handleStorage;
inline HMIDIIN FakeHandle()
{
    return reinterpret_cast<HMIDIIN>(&g_handleStorage);
}

inline std::string Hex3(uint8_t a, uint8_t b, uint8_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x %02x", a, b, c);
    return text;
}

inline MMRESULT Checked(HMIDIIN handle, const char* name)
{
    g_fake.calls.push_back(name);
    return handle == FakeHandle() && g_fake.open ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

inline RecordDeviceCalls FakeCalls()
{
    RecordDeviceCalls calls = SystemRecordDevices();  // keeps MidiInCall and the error texts
    calls.inGetNumDevs = [] { return g_fake.count; };
    calls.inGetDevName = [](uint32_t id, std::string& name) {
        if (id >= g_fake.count) return MMSYSERR_BADDEVICEID;
        name = FakeName(id);
        return MMSYSERR_NOERROR;
    };
    calls.inOpen = [](HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance, uint32_t flags) {
        g_fake.calls.push_back("open " + std::to_string(id) + (flags == CALLBACK_FUNCTION ? " callback" : " ?"));
        *handle = nullptr;
        if (g_fake.openResult != MMSYSERR_NOERROR) return g_fake.openResult;
        *handle = FakeHandle();
        g_fake.open = true;
        g_fake.callback = callback;
        g_fake.instance = instance;
        return MMSYSERR_NOERROR;
    };
    calls.inReset = [](HMIDIIN h) { return Checked(h, "reset"); };
    calls.inStart = [](HMIDIIN h) { return Checked(h, "start"); };
    calls.inStop = [](HMIDIIN h) { return Checked(h, "stop"); };
    calls.inClose = [](HMIDIIN h) {
        const MMRESULT valid = Checked(h, "close");
        if (valid != MMSYSERR_NOERROR) return valid;
        g_fake.open = false;
        return g_fake.closeResult;
    };
    calls.outDirectOpen = [](wxEvtHandler*, uint32_t word) {
        g_fake.calls.push_back("out-open " + std::to_string(word));
        return 0u;
    };
    calls.outDirectData = [](uint8_t s, uint8_t d1, uint8_t d2) { g_fake.calls.push_back("out " + Hex3(s, d1, d2)); };
    calls.clickStart = [](const korvanel::RhythmParams& p, QuilmoClickStart* start) {
        g_fake.calls.push_back("click-start " + std::to_string(p.tempo) + " " + std::to_string(p.beatsPerBar) + " " +
                               std::to_string(p.ch1) + "/" + std::to_string(p.pitch1) + " " + std::to_string(p.ch2) +
                               "/" + std::to_string(p.pitch2));
        if (g_fake.clickResult != MMSYSERR_NOERROR) return g_fake.clickResult;
        const int64_t beatUs = 60'000'000 / std::max(p.tempo, 1);
        *start = {g_fake.firstBeatUs, beatUs, std::max(p.beatsPerBar, 1)};
        return uint32_t(MMSYSERR_NOERROR);
    };
    calls.clickStop = [] { g_fake.calls.push_back("click-stop"); };
    calls.outClockUs = [] { return g_fake.clockUs; };
    calls.inGetDropped = [](HMIDIIN h, uint64_t* count) {  // a question, not kept among the calls
        if (h != FakeHandle() || !g_fake.open) return MMSYSERR_INVALHANDLE;
        *count = g_fake.dropped;
        return MMSYSERR_NOERROR;
    };
    return calls;
}

// What the device's callback does for a received short message: quilmo's MidiInCall
// posts it to the view. Nothing is handled until events are processed.
inline void Receive(uint32_t time, uint32_t message)
{
    ASSERT_TRUE(g_fake.callback);
    g_fake.callback(FakeHandle(), MIM_DATA, g_fake.instance, message, time);
}

}  // namespace korvanel::test
