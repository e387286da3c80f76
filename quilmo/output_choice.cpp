// SPDX-License-Identifier: GPL-3.0-or-later
// Which output device quilmo plays on, and the reason of its last failure.
#include <atomic>
#include <mutex>

#include "interfaces/quilmo.h"
#include "platform/stored_device.h"
#include "quilmo/quilmo_internal.h"

namespace quilmo {
namespace {

// -1 means no choice was made here, and OpenOutput then reads the stored device; atomic, as the
// choice may be set while another thread opens a device.
std::atomic<int> g_override{-1};
std::mutex g_errorMutex;
std::string g_lastError;

}  // namespace

// Hands the code back unchanged, so a failing path records its reason and returns in one
// statement.
MMRESULT SetLastError(MMRESULT code, std::string text)
{
    std::lock_guard lock(g_errorMutex);
    g_lastError = std::move(text);
    return code;
}

MMRESULT OpenOutput(HMIDIOUT* out)
{
    // Read once, so the range check and the open below use the same number even if the choice
    // changes meanwhile.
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
        // Numbers run from 0 to count - 1: with 2 devices, 1 passes and 2 is refused here.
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

void DeviceSink::Short(uint32_t msg)
{
    const uint8_t status = msg & 0xFF;
    // One bit per channel and note: msg 0x403C91 is channel 1, note 60, so key 1 * 128 + 60 = 188.
    const size_t key = (status & 0x0F) * 128 + ((msg >> 8) & 0x7F);
    const uint8_t velocity = (msg >> 16) & 0x7F;
    // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the reset below.
    if ((status & 0xF0) == 0x90 && velocity) m_sounding.set(key);
    else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) m_sounding.reset(key);
    // m_due stays 0, meaning send now, unless DueAt has announced a time.
    Check(m_due ? midiOutShortMsgAt(m_out, msg, m_due) : midiOutShortMsg(m_out, msg));
}

void DeviceSink::Long(const uint8_t* data, size_t size)
{
    Check(m_due ? midiOutLongMsgAt(m_out, data, size, m_due) : midiOutLongMsg(m_out, data, size));
}

void DeviceSink::Check(MMRESULT result)
{
    // Only the first loss is recorded. Once m_lost holds text, Failed() is true and RunSong ends
    // the song; other error codes do not stop it.
    if (result == MMSYSERR_NODRIVER && m_lost.empty()) {
        m_lost = midiLastErrorDetail();
        if (m_lost.empty()) midiGetErrorText(result, m_lost);
    }
}

void DeviceSink::ReleaseSounding()
{
    // One controller 123 (all notes off) replaces a note-off per note: for channel 2 the message
    // is 0x7BB2. A channel with no note on gets nothing.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        bool any = false;
        for (size_t k = 0; k < 128 && !any; ++k) any = m_sounding.test(channel * 128u + k);
        if (any) midiOutShortMsg(m_out, 0xB0u | channel | (123u << 8));
    }
    m_sounding.reset();
}

}  // namespace quilmo

void QuilmoSetOutputDevice(int device)
{
    // Every negative number becomes -1. OpenOutput reads the value, so a change counts from the
    // next open.
    quilmo::g_override.store(device < 0 ? -1 : device);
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
