// SPDX-License-Identifier: GPL-3.0-or-later
// The sink that sends a player's messages to an open output device.
#include <limits>

#include "quilmo/quilmo_internal.h"

namespace quilmo {

void DeviceSink::Short(uint32_t msg, int64_t dueUs)
{
    Check(dueUs ? midiOutShortMsgAt(m_out, msg, dueUs) : midiOutShortMsg(m_out, msg));
}

void DeviceSink::Long(const uint8_t* data, size_t size, int64_t dueUs)
{
    Check(dueUs ? midiOutLongMsgAt(m_out, data, size, dueUs) : midiOutLongMsg(m_out, data, size));
}

int64_t DeviceSink::DropPending()
{
    int64_t sentBefore = 0;
    // A device that cannot drop is gone: nothing it held will be played again.
    if (midiOutDropTimedAt(m_out, &sentBefore) != MMSYSERR_NOERROR) return std::numeric_limits<int64_t>::max();
    return sentBefore;
}

void DeviceSink::Check(MMRESULT result)
{
    if (result == MMSYSERR_NODRIVER && m_lost.empty()) {
        m_lost = midiLastErrorDetail();
        if (m_lost.empty()) midiGetErrorText(result, m_lost);
    }
}

}  // namespace quilmo
