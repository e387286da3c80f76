// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song both painting benchmarks draw: 16 tracks, division 480; each track has
// eighth notes (note on, then note on with velocity 0), a controller every bar and a
// pitch bend every beat, cut to 62,500 events a track: 1,000,000 events in all.
#include <cstdint>
#include <memory>

#include "document/song.h"

inline CSong MakeEventSong(size_t perTrack)
{
    CSong s;
    s.m_wFormat = 1;
    s.m_wDivision = 480;
    s.m_wTrackCount = 16;
    for (int t = 0; t < 16; ++t) {
        auto track = std::make_unique<CMIDITrack>();
        track->m_arrEvents.reserve(perTrack);
        for (int i = 0; track->m_arrEvents.size() < perTrack; ++i) {
            CMIDIEvent on;
            on.m_bStatus = uint8_t(0x90 | t);
            on.m_bData1 = uint8_t(36 + (i * 7 + t * 5) % 48);
            on.m_arrData.push_back(80);
            CMIDIEvent off = on;
            off.m_arrData[0] = 0;
            off.m_lDelta = 240;
            track->m_arrEvents.push_back(on);
            track->m_arrEvents.push_back(off);
            if (i % 8 == 0) {
                CMIDIEvent cc;
                cc.m_bStatus = uint8_t(0xB0 | t);
                cc.m_bData1 = 7;
                cc.m_arrData.push_back(100);
                track->m_arrEvents.push_back(cc);
            }
            if (i % 2 == 0) {
                CMIDIEvent bend;
                bend.m_bStatus = uint8_t(0xE0 | t);
                bend.m_arrData.push_back(64);
                track->m_arrEvents.push_back(bend);
            }
        }
        track->m_arrEvents.resize(perTrack);
        s.m_arrTracks.push_back(std::move(track));
    }
    return s;
}

inline CSong MakeMillionEventSong()
{
    return MakeEventSong(62500);
}
