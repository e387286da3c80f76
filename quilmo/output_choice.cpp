// SPDX-License-Identifier: GPL-3.0-or-later
// Which output device quilmo plays on, and the reason of its last failure.
#include <atomic>
#include <mutex>
#include <string>

#include "interfaces/quilmo.h"
#include "platform/device_choice.h"
#include "platform/device_list.h"
#include "quilmo/quilmo_internal.h"

namespace quilmo {
namespace {

std::atomic<int> g_override{-1};
std::mutex g_errorMutex;
std::string g_lastError;
// The output chosen in the MIDI settings as the program handed it over; device 0 until
// it does. Set on the UI thread, read by whichever thread opens (a through message).
std::mutex g_choiceMutex;
korvanel::ChosenDevice g_choice;

korvanel::ChosenDevice Choice()
{
    std::lock_guard lock(g_choiceMutex);
    return g_choice;
}

}  // namespace

// Hands the code back unchanged, so a failing path records its reason and returns in one
// statement.
MMRESULT SetLastError(MMRESULT code, std::string text)
{
    std::lock_guard lock(g_errorMutex);
    g_lastError = std::move(text);
    return code;
}

MMRESULT OpenOutput(HMIDIOUT* out, uint32_t* opened)
{
    long device = g_override.load();
    if (device < 0) {
        // Found among the outputs there are now; never another device in place of the
        // one chosen: it may be another program.
        const korvanel::ChosenDevice chosen = Choice();
        const korvanel::PresentDevice present = korvanel::FindChosen(chosen, korvanel::MidiDeviceNames(true));
        if (present.missing) return SetLastError(MMSYSERR_BADDEVICEID, korvanel::MissingDeviceText(true, chosen.name));
        device = present.number;
    } else if (const uint32_t count = midiOutGetNumDevs(); device >= static_cast<long>(count)) {
        return SetLastError(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(device) +
                                                      " (there are " + std::to_string(count) + ").");
    }
    const MMRESULT result = OpenOutputDevice(static_cast<uint32_t>(device), out);
    if (result == MMSYSERR_NOERROR && opened) *opened = static_cast<uint32_t>(device);
    return result;
}

MMRESULT OpenOutputDevice(uint32_t device, HMIDIOUT* out)
{
    const MMRESULT result = midiOutOpen(out, device);
    if (result != MMSYSERR_NOERROR) {
        std::string name;
        midiOutGetDevName(device, name);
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
    // Every negative number becomes -1. OpenOutput reads the value, so a change counts from the
    // next open.
    quilmo::g_override.store(device < 0 ? -1 : device);
}

void QuilmoSetOutputChoice(int number, const char* name)
{
    std::lock_guard lock(quilmo::g_choiceMutex);
    quilmo::g_choice = {number, name ? name : ""};
}

const char* QuilmoLastError()
{
    // A copy per calling thread keeps the text valid until that thread asks again.
    thread_local std::string copy;
    // The lock is needed only while copying: the pointer returned leads to the thread's own
    // string, which a later SetLastError does not touch.
    std::lock_guard lock(quilmo::g_errorMutex);
    copy = quilmo::g_lastError;
    return copy.c_str();
}
