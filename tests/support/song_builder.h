// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Song records built by hand for tests, and an event back as the bytes it stands for.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/song.h"

namespace korvanel::test {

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
    return *song.m_arrTracks.back();
}

// Three tracks of notes and program changes: a small song whose picture has every kind
// of mark, for the picture writers' tests.
inline CSong MixedSong()
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 96;
    song.m_wTrackCount = 3;
    for (int t = 0; t < 3; ++t) {
        auto& track = AddTrack(song, 70 + t);
        for (int i = 0; i < 150; ++i)
            track.m_arrEvents.push_back(i % 6 == 5 ? Ev(11, 0xC0, 3)
                                                   : Ev(i % 2 ? 40 : 0, 0x90, uint8_t(i * 5 % 128), {90}));
    }
    return song;
}

// Status, first data byte, then the rest: {0x90, 0x3C, 0x64}, {0xFF, 0x2F} for an end of
// track (the length of a meta event is not kept).
inline std::vector<uint8_t> EventBytes(const CMIDIEvent& e)
{
    std::vector<uint8_t> bytes = {e.m_bStatus, e.m_bData1};
    for (size_t i = 0; i < e.m_arrData.size(); ++i) bytes.push_back(e.m_arrData[i]);
    return bytes;
}

}  // namespace korvanel::test
