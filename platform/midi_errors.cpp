// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the device layer's error codes, and the per-thread detail of the last failure.
#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

// A thread's strings go before the process's static objects at exit, and those (the
// shared outputs closing) still call the device layer: after its own end, a thread
// keeps no detail. The flag is trivially destructible, so it outlives the string.
thread_local bool t_detailGone = false;

struct Detail {
    std::string text;
    ~Detail() { t_detailGone = true; }
};
thread_local Detail t_detail;

}  // namespace

void SetErrorDetail(std::string detail)
{
    if (!t_detailGone) t_detail.text = std::move(detail);
}
void ClearErrorDetail()
{
    if (!t_detailGone) t_detail.text.clear();
}

MMRESULT Fail(MMRESULT code, std::string detail)
{
    SetErrorDetail(std::move(detail));
    return code;
}

}  // namespace korvanel::midi

MMRESULT midiGetErrorText(MMRESULT code, std::string& text)
{
    switch (code) {
    case MMSYSERR_NOERROR: text = "The operation succeeded."; break;
    case MMSYSERR_ERROR: text = "The MIDI device reported an error."; break;
    case MMSYSERR_BADDEVICEID: text = "There is no MIDI device with that number (it may have been removed)."; break;
    case MMSYSERR_NOTENABLED: text = "The MIDI device is not enabled."; break;
    case MMSYSERR_ALLOCATED: text = "The MIDI device is already in use."; break;
    case MMSYSERR_INVALHANDLE: text = "The given device handle is not valid (the device is not open)."; break;
    case MMSYSERR_NODRIVER: text = "No MIDI system or audio output is available for this device."; break;
    case MMSYSERR_NOMEM: text = "There is not enough memory for the MIDI device."; break;
    case MMSYSERR_INVALPARAM: text = "A parameter given to the MIDI device is not valid."; break;
    case MIDIERR_STILLPLAYING: text = "Buffers are still in the queue of the MIDI device."; break;
    default: text = "Unknown MIDI error " + std::to_string(code) + "."; return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

std::string midiLastErrorDetail()
{
    if (korvanel::midi::t_detailGone) return {};
    return korvanel::midi::t_detail.text;
}
