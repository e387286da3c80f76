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

// Opens the output device: QuilmoSetOutputDevice's choice, else the profile's
// "Korvanel"/"OutDevNum" (a number no device has becomes 0, as in the view).
MMRESULT OpenOutput(HMIDIOUT* out);

MMRESULT SetLastError(MMRESULT code, std::string text);

// Sends to an open device and remembers which notes sound, so that the end of a song
// releases what the song left on and a stop silences everything.
class DeviceSink final : public korvanel::seq::MessageSink {
public:
    explicit DeviceSink(HMIDIOUT out) : m_out(out) {}
    void Short(uint32_t msg) override;
    void Long(const uint8_t* data, size_t size) override;
    // All notes off on each channel that still has a note on.
    void ReleaseSounding();

private:
    HMIDIOUT m_out;
    std::bitset<16 * 128> m_sounding;
};

}  // namespace quilmo
