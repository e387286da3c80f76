// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A take recorded to the click, as the live tests check it: the notes a FramePeer plays
// on the click's beats, and the take's channel events at their absolute ticks with its
// division, tempo and meter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/song.h"
#include "tests/record/frame_peer.h"

namespace korvanel::test {

struct TakeEvent {
    uint64_t tick;
    uint8_t status, data1;
};

struct Take {
    uint16_t division = 0;
    uint32_t tempo = 0;
    int beatsPerBar = 0;
    std::vector<TakeEvent> events;  // channel messages only
};

inline Take TakeOf(const CSong& song)
{
    Take take;
    take.division = song.m_wDivision;
    if (song.m_arrTracks.size() != 1) return take;
    uint64_t tick = 0;
    for (const CMIDIEvent& e : song.m_arrTracks[0]->m_arrEvents) {
        tick += uint64_t(e.m_lDelta);
        if (e.m_bStatus == 0xFF && e.m_bData1 == 0x51 && e.m_arrData.size() == 3)
            take.tempo = uint32_t(e.m_arrData[0]) << 16 | uint32_t(e.m_arrData[1]) << 8 | e.m_arrData[2];
        else if (e.m_bStatus == 0xFF && e.m_bData1 == 0x58 && e.m_arrData.size() == 4)
            take.beatsPerBar = e.m_arrData[0];
        else if (e.m_bStatus < 0xF0)
            take.events.push_back({tick, e.m_bStatus, e.m_bData1});
    }
    return take;
}

// During the count-in, a short note on its second beat (58, over before the take) and
// one on its last beat held a quarter beat into the take (59); then notes 60, 61, ... on
// each beat of the take from the first after the count-in, each held half a beat. All
// on channel 1, in frame order.
inline std::vector<FrameEvent> NotesOnBeats(uint32_t firstClickFrame, uint32_t beatFrames, int beatsPerBar, int notes)
{
    const auto beatFrame = [&](int beat) { return firstClickFrame + uint32_t(beat) * beatFrames; };
    std::vector<FrameEvent> played;
    played.push_back({beatFrame(1), {0x90, 58, 100}});
    played.push_back({beatFrame(1) + beatFrames / 4, {0x80, 58, 0}});
    played.push_back({beatFrame(beatsPerBar - 1), {0x90, 59, 100}});
    for (int j = 0; j < notes; ++j) {
        played.push_back({beatFrame(beatsPerBar + j), {0x90, uint8_t(60 + j), 100}});
        if (j == 0) played.push_back({beatFrame(beatsPerBar) + beatFrames / 4, {0x80, 59, 0}});
        played.push_back({beatFrame(beatsPerBar + j) + beatFrames / 2, {0x80, uint8_t(60 + j), 0}});
    }
    return played;
}

// The take holds what NotesOnBeats played, in order and nothing of the click (channel
// 10): the note over before the take is not there, the one held into it starts at tick
// 0, and each note lies within toleranceUs of its beat of the take's own tempo map.
inline void ExpectNotesOnBeats(const Take& take, size_t played, int notes, int64_t beatUs, int64_t toleranceUs)
{
    ASSERT_EQ(take.events.size(), played - 2) << "every note and release but the count-in's short one, and "
                                                 "nothing of the click";
    for (const TakeEvent& e : take.events) EXPECT_NE(e.status & 0x0F, 9) << "the click is never in the take";
    for (const TakeEvent& e : take.events) EXPECT_NE(e.data1, 58) << "the note over before the take";
    EXPECT_EQ(take.events[0].tick, 0u);
    EXPECT_EQ(take.events[0].status, 0x90);
    EXPECT_EQ(take.events[0].data1, 59);
    ASSERT_GT(take.division, 0);
    std::vector<TakeEvent> ons;
    for (const TakeEvent& e : take.events)
        if ((e.status & 0xF0) == 0x90 && e.data1 >= 60) ons.push_back(e);
    ASSERT_EQ(ons.size(), size_t(notes));
    for (int j = 0; j < notes; ++j) {
        EXPECT_EQ(ons[size_t(j)].data1, 60 + j) << "in the order played";
        const int64_t atUs = int64_t(ons[size_t(j)].tick) * take.tempo / take.division;
        EXPECT_LE(std::abs(atUs - j * beatUs), toleranceUs) << "note on beat " << j << " at " << atUs << " µs";
        std::printf("beat %d: tick %llu (%+.2f ms)\n", j, static_cast<unsigned long long>(ons[size_t(j)].tick),
                    double(atUs - j * beatUs) / 1000.0);
    }
}

// The click as the peer heard it: every beat within toleranceFrames of its frame from
// the first, the first of each bar accented (note accent, velocity 0x70; the others
// note other, 0x60).
inline void ExpectClicksOnBeats(const std::vector<FrameEvent>& clicks, uint32_t beatFrames, int beatsPerBar,
                                uint8_t accent, uint8_t other, int32_t toleranceFrames)
{
    ASSERT_FALSE(clicks.empty());
    for (size_t i = 0; i < clicks.size(); ++i) {
        const bool first = i % size_t(beatsPerBar) == 0;
        const int32_t off = int32_t(clicks[i].frame - (clicks[0].frame + uint32_t(i) * beatFrames));
        EXPECT_LE(std::abs(off), toleranceFrames) << "click " << i << " off by " << off << " frames";
        EXPECT_EQ(clicks[i].bytes[1], first ? accent : other) << "click " << i;
        EXPECT_EQ(clicks[i].bytes[2], first ? 0x70 : 0x60) << "click " << i;
    }
}

}  // namespace korvanel::test
