// The Standard MIDI File writer. See smf_writer.h for the error policy.
#include "document/smf_writer.h"

namespace korvanel {

void CSmfWriter::WriteWord(uint16_t w)
{
    WriteByte(static_cast<uint8_t>(w >> 8));
    WriteByte(static_cast<uint8_t>(w));
}

void CSmfWriter::WriteDWord(uint32_t d)
{
    WriteByte(static_cast<uint8_t>(d >> 24));
    WriteByte(static_cast<uint8_t>(d >> 16));
    WriteByte(static_cast<uint8_t>(d >> 8));
    WriteByte(static_cast<uint8_t>(d));
}

void CSmfWriter::WriteHeaderChunk(const CSong& song)
{
    m_out.insert(m_out.end(), {'M', 'T', 'h', 'd'});
    WriteDWord(6);
    WriteByte(0);
    WriteByte(static_cast<uint8_t>(song.m_wFormat));
    WriteByte(0);
    WriteByte(static_cast<uint8_t>(song.m_wTrackCount));
    WriteWord(song.m_wDivision);
}

void CSmfWriter::AppendVarLen(std::vector<uint8_t>& buffer, uint32_t value)
{
    // Groups of 7 bits, most significant first; all but the last byte have bit 7 set.
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) buffer.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    buffer.push_back(groups[0]);
}

void CSmfWriter::EncodeEvent(std::vector<uint8_t>& buffer, const CMIDIEvent& event)
{
    AppendVarLen(buffer, static_cast<uint32_t>(event.m_lDelta));
    const uint8_t status = event.m_bStatus;
    buffer.push_back(status);
    if (status == 0xF0 || status == 0xF7) {
        // m_bData1 is only a copy of the first counted byte.
        AppendVarLen(buffer, static_cast<uint32_t>(event.m_arrData.size()));
    } else {
        buffer.push_back(event.m_bData1);
        if (status < 0x80 || status > 0xEF) AppendVarLen(buffer, static_cast<uint32_t>(event.m_arrData.size()));
    }
    buffer.insert(buffer.end(), event.m_arrData.begin(), event.m_arrData.end());
}

void CSmfWriter::WriteTrackChunk(const CMIDITrack& track)
{
    m_out.insert(m_out.end(), {'M', 'T', 'r', 'k'});
    m_track.clear();
    for (const CMIDIEvent& event : track.m_arrEvents) EncodeEvent(m_track, event);
    WriteDWord(static_cast<uint32_t>(m_track.size()));
    m_out.insert(m_out.end(), m_track.begin(), m_track.end());
}

}  // namespace korvanel
