// SPDX-License-Identifier: GPL-3.0-or-later
// Which output device quilmo plays on, and the reason of its last failure.
#include <atomic>
#include <mutex>

#include "interfaces/quilmo.h"
#include "platform/stored_device.h"
#include "quilmo/quilmo_internal.h"

namespace quilmo {
namespace {

std::atomic<int> g_override{-1};
std::mutex g_errorMutex;
std::string g_lastError;

}  // namespace

MMRESULT SetLastError(MMRESULT code, std::string text)
{
    std::lock_guard lock(g_errorMutex);
    g_lastError = std::move(text);
    return code;
}

MMRESULT OpenOutput(HMIDIOUT* out)
{
    long device = g_override.load();
    if (device < 0) {
        const korvanel::StoredDevice stored = korvanel::ReadStoredDevice(true);
        // Never another device in place of the one chosen: it may be another program.
        if (stored.missing)
            return SetLastError(MMSYSERR_BADDEVICEID,
                                "The MIDI output \"" + stored.name +
                                    "\" chosen in the MIDI settings is not there (unplugged, or its program has "
                                    "ended). Start it again or choose another output in the MIDI settings.");
        device = stored.number;
    } else if (const uint32_t count = midiOutGetNumDevs(); device >= static_cast<long>(count)) {
        return SetLastError(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(device) +
                                                      " (there are " + std::to_string(count) + ").");
    }
    const MMRESULT result = midiOutOpen(out, static_cast<uint32_t>(device));
    if (result != MMSYSERR_NOERROR) {
        std::string name;
        midiOutGetDevName(static_cast<uint32_t>(device), name);
        std::string text = midiLastErrorDetail();
        if (text.empty()) midiGetErrorText(result, text);
        return SetLastError(result, "MIDI output " + std::to_string(device) + (name.empty() ? "" : " (" + name + ")") +
                                        " cannot be opened: " + text);
    }
    return MMSYSERR_NOERROR;
}

}  // namespace quilmo

void QuilmoSetOutputDevice(int device)
{
    quilmo::g_override.store(device < 0 ? -1 : device);
}

const char* QuilmoLastError()
{
    // A copy per calling thread keeps the text valid until that thread asks again.
    thread_local std::string copy;
    std::lock_guard lock(quilmo::g_errorMutex);
    copy = quilmo::g_lastError;
    return copy.c_str();
}
