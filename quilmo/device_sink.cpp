// SPDX-License-Identifier: GPL-3.0-or-later
// The sink that sends a player's messages to an open output device.
#include "quilmo/quilmo_internal.h"

namespace quilmo {

void DeviceSink::Short(uint32_t msg)
{
    const uint8_t status = msg & 0xFF;
    const size_t key = (status & 0x0F) * 128 + ((msg >> 8) & 0x7F);
    const uint8_t velocity = (msg >> 16) & 0x7F;
    if ((status & 0xF0) == 0x90 && velocity) m_sounding.set(key);
    else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) m_sounding.reset(key);
    Check(m_due ? midiOutShortMsgAt(m_out, msg, m_due) : midiOutShortMsg(m_out, msg));
}

void DeviceSink::Long(const uint8_t* data, size_t size)
{
    Check(m_due ? midiOutLongMsgAt(m_out, data, size, m_due) : midiOutLongMsg(m_out, data, size));
}

void DeviceSink::Check(MMRESULT result)
{
    if (result == MMSYSERR_NODRIVER && m_lost.empty()) {
        m_lost = midiLastErrorDetail();
        if (m_lost.empty()) midiGetErrorText(result, m_lost);
    }
}

void DeviceSink::ReleaseSounding()
{
    for (uint8_t channel = 0; channel < 16; ++channel) {
        bool any = false;
        for (size_t k = 0; k < 128 && !any; ++k) any = m_sounding.test(channel * 128u + k);
        if (any) midiOutShortMsg(m_out, 0xB0u | channel | (123u << 8));
    }
    m_sounding.reset();
}

}  // namespace quilmo
