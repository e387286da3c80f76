// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside libquilmo: the output device choice, the last error, and the sink that sends
// a player's messages to an open output device, and its clock.
//
// Error policy of the library: every operation that can fail returns an MMRESULT (0 is
// success) and leaves the reason in plain words for QuilmoLastError(); operations of
// the original interface without a result fail silently, as their callers expect.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/midi.h"
#include "quilmo/schedule.h"

namespace quilmo {

// Opens the output device: QuilmoSetOutputDevice's override, else the choice handed over
// with QuilmoSetOutputChoice, found by its name among the outputs there now; a chosen
// name that no device has now is refused with a plain message, never replaced by
// another device. opened, when given, gets the device's number.
MMRESULT OpenOutput(HMIDIOUT* out, uint32_t* opened = nullptr);
// Opens output device number device once more (another handle on the device opened).
MMRESULT OpenOutputDevice(uint32_t device, HMIDIOUT* out);

MMRESULT SetLastError(MMRESULT code, std::string text);

// An output handle that is closed when it goes.
struct OutputCloser {
    void operator()(HMIDIOUT out) const { midiOutClose(out); }
};
using OwnOutput = std::unique_ptr<MidiOutDevice, OutputCloser>;

// Sends a scheduler's messages to an open output device: timed ones at their due
// time on the device's clock when it has a lead (JACK), the others at once.
// How far ahead of the clock a song's first message is due, on a device that takes
// messages ahead of their time: one due "now" would already be late for the cycle under
// way and leave at the next one's start, moving it against every later message.
inline int64_t StartAheadUs(const korvanel::seq::MessageSink& sink)
{
    return sink.LeadUs() > 0 ? std::min<int64_t>(sink.LeadUs(), 20'000) : 0;
}

class DeviceSink final : public korvanel::seq::MessageSink {
public:
    explicit DeviceSink(HMIDIOUT out) : m_out(out), m_lead(midiOutGetLeadTime(out)) {}
    void Short(uint32_t msg, int64_t dueUs) override;
    void Long(const uint8_t* data, size_t size, int64_t dueUs) override;
    int64_t LeadUs() const override { return m_lead; }
    int64_t DropPending() override;
    // The reason the device was lost (a send failed with MMSYSERR_NODRIVER), or empty.
    const std::string& Lost() const { return m_lost; }
    bool Failed() const override { return !m_lost.empty(); }

private:
    void Check(MMRESULT result);
    HMIDIOUT m_out;
    int64_t m_lead;
    std::string m_lost;
};

// The clock an output's timed messages are due on (midiOutClockUs: on JACK its frame
// clock); waits go on the monotonic clock for the time that remains.
class DeviceClock final : public korvanel::seq::Clock {
public:
    explicit DeviceClock(HMIDIOUT out) : m_out(out) {}
    int64_t NowUs() override { return midiOutClockUs(m_out); }
    bool WaitUntil(int64_t deadlineUs, korvanel::seq::WakeSignal& wake) override
    {
        return korvanel::seq::WaitOnSteadyClock([this] { return NowUs(); }, deadlineUs, wake);
    }

private:
    HMIDIOUT m_out;
};

}  // namespace quilmo
