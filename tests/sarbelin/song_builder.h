/*
 * Fills events and tracks straight from the given values, without checking them. TextEv builds on
 * Ev with status 0xFF, and AddTrack hands the finished track to the song.
 */
#pragma once
// Byte-built events and songs for the listing tests.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "document/song.h"

inline CMIDIEvent Ev(int32_t delta, uint8_t status, uint8_t data1, std::initializer_list<uint8_t> data = {})
{
    CMIDIEvent e;
    e.m_lDelta = delta;
    e.m_bStatus = status;
    e.m_bData1 = data1;
    for (uint8_t b : data) e.m_arrData.push_back(b);
    return e;
}

inline CMIDIEvent TextEv(int32_t delta, uint8_t type, const std::string& bytes)
{
    CMIDIEvent e = Ev(delta, 0xFF, type);
    e.m_arrData.assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return e;
}

inline CMIDITrack& AddTrack(CSong& song, int32_t length, std::initializer_list<CMIDIEvent> events = {})
{
    auto track = std::make_unique<CMIDITrack>();
    track->m_lLength = length;
    track->m_arrEvents.assign(events.begin(), events.end());
    song.m_arrTracks.push_back(std::move(track));
    // The track lives on the heap, so this reference stays good while more tracks are added, as
    // long as the song keeps it.
    return *song.m_arrTracks.back();
}
