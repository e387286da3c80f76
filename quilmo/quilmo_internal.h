// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside libquilmo: the output device choice, the last error, and the sink that sends
// a player's messages to an open output device.
//
// Error policy of the library: every operation that can fail returns an MMRESULT (0 is
// success) and leaves the reason in plain words for QuilmoLastError(); operations of
// the original interface without a result fail silently, as their callers expect.
#include <bitset>
#include <string>

#include "platform/midi.h"
#include "quilmo/schedule.h"

namespace quilmo {

// Opens the output device: QuilmoSetOutputDevice's override, else the choice handed over
// with QuilmoSetOutputChoice, found by its name among the outputs there now; a chosen
// name that no device has now is refused with a plain message, never replaced by
// another device.
MMRESULT OpenOutput(HMIDIOUT* out);

MMRESULT SetLastError(MMRESULT code, std::string text);

// Sends to an open device and remembers which notes sound, so that the end of a song
// releases what the song left on and a stop silences everything.
class DeviceSink final : public korvanel::seq::MessageSink {
public:
    // Timed messages go ahead of their time with their deadline to a device that plays
    // them at their own frames (JACK).
    explicit DeviceSink(HMIDIOUT out) : m_out(out), m_lead(midiOutGetLeadTime(out)) {}
    void Short(uint32_t msg) override;
    void Long(const uint8_t* data, size_t size) override;
    int64_t LeadUs() const override { return m_lead; }
    void DueAt(int64_t dueUs) override { m_due = dueUs; }
    void DropPending() override { midiOutDropTimed(m_out); }
    // The reason the device was lost (a send failed with MMSYSERR_NODRIVER), or empty.
    const std::string& Lost() const { return m_lost; }
    bool Failed() const override { return !m_lost.empty(); }
    // All notes off on each channel that still has a note on.
    void ReleaseSounding();

private:
    void Check(MMRESULT result);
    HMIDIOUT m_out;
    int64_t m_lead;
    int64_t m_due = 0;
    std::string m_lost;
    std::bitset<16 * 128> m_sounding;
};

}  // namespace quilmo
