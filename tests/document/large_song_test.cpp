// SPDX-License-Identifier: GPL-3.0-or-later
// Songs large enough that the reader faults their event arrays in from a helper thread
// (tracks of more than 4 MB of events): the same events as written, whole or cut off
// inside a track, with a growing array (more events than the estimate) among them.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/smf.h"

using namespace korvanel;

namespace {

CSong LargeSong()
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wDivision = 480;
    for (int t = 0; t < 3; ++t) {
        auto track = std::make_unique<CMIDITrack>();
        const int count = t == 1 ? 20 : 400000;  // a small track between two large ones
        for (int i = 0; i < count; ++i) {
            CMIDIEvent e;
            e.m_lDelta = (i * 37) % 300;
            e.m_bStatus = uint8_t((i % 3 ? 0x90 : 0xC0) | t);
            e.m_bData1 = uint8_t(i % 128);
            if (e.m_bStatus < 0xC0) e.m_arrData.push_back(uint8_t(i % 2 ? 0 : 64));
            track->m_arrEvents.push_back(e);
        }
        CMIDIEvent end;
        end.m_bStatus = 0xFF;
        end.m_bData1 = 0x2F;
        track->m_arrEvents.push_back(end);
        song.m_arrTracks.push_back(std::move(track));
    }
    song.m_wTrackCount = 3;
    return song;
}

void ExpectSameTracks(const CSong& read, const CSong& written, size_t tracks)
{
    ASSERT_EQ(read.m_arrTracks.size(), tracks);
    for (size_t t = 0; t < tracks; ++t)
        EXPECT_TRUE(read.m_arrTracks[t]->m_arrEvents == written.m_arrTracks[t]->m_arrEvents) << "track " << t;
}

TEST(LargeSong, ReadsBackEveryEventWholeOrCutInsideATrack)
{
    const CSong song = LargeSong();
    std::vector<uint8_t> bytes = WriteSong(song);

    CSong whole;
    EXPECT_EQ(ReadSong(bytes, whole).code, kLoadHeaderOk);
    ExpectSameTracks(whole, song, 3);

    // Cut inside the last track: the first two are kept whole, the third goes.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1000);
    CSong partial;
    EXPECT_EQ(ReadSong(cut, partial).code, kLoadUnexpectedEnd);
    ExpectSameTracks(partial, song, 2);

    // Running status throughout the first track: two bytes an event, more than the
    // reader's estimate of one event per three bytes, so its array grows mid-track.
    std::vector<uint8_t> dense = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t length = 3 + 2 * 600000 + 4;
    for (int shift = 24; shift >= 0; shift -= 8) dense.push_back(uint8_t(length >> shift));
    dense.push_back(0x00);
    dense.push_back(0xC0);  // program change: one data byte, then running status
    dense.push_back(0x00);
    for (int i = 0; i < 600000; ++i) {
        dense.push_back(0x00);
        dense.push_back(uint8_t(i % 128));
    }
    dense.insert(dense.end(), {0x00, 0xFF, 0x2F, 0x00});
    CSong grown;
    EXPECT_EQ(ReadSong(dense, grown).code, kLoadHeaderOk);
    ASSERT_EQ(grown.m_arrTracks.size(), 1u);
    const auto& events = grown.m_arrTracks[0]->m_arrEvents;
    ASSERT_EQ(events.size(), 600002u);
    EXPECT_EQ(events[599999].m_bStatus, 0xC0);
    EXPECT_EQ(events[599999].m_bData1, 599998 % 128);
    EXPECT_EQ(events.back().m_bStatus, 0xFF);
}

// The spare capacity of a track's array (the reader's estimate was above its events)
// is given back to the system after the read; events appended into it afterwards, as a
// recording appends them, are kept with the ones read.
TEST(LargeSong, SpareCapacityAfterTheReadTakesNewEvents)
{
    const CSong song = LargeSong();
    const std::vector<uint8_t> bytes = WriteSong(song);
    CSong read;
    ASSERT_EQ(ReadSong(bytes, read).code, kLoadHeaderOk);
    for (size_t t : {size_t(0), size_t(2)}) {
        std::vector<CMIDIEvent>& events = read.m_arrTracks[t]->m_arrEvents;
        const size_t count = events.size(), capacity = events.capacity();
        ASSERT_GT(capacity - count, size_t(100000)) << t;  // several pages of spare
        const CMIDIEvent* data = events.data();
        for (size_t i = count; i < capacity; ++i) {
            CMIDIEvent e;
            e.m_lDelta = int32_t(i % 1000);
            e.m_bStatus = 0xB0;
            e.m_bData1 = uint8_t(i % 128);
            e.m_arrData.push_back(uint8_t(i % 99));
            events.push_back(e);
        }
        ASSERT_EQ(events.data(), data) << t;  // filled in place
        const auto& written = song.m_arrTracks[t]->m_arrEvents;
        EXPECT_TRUE(std::equal(written.begin(), written.end(), events.begin())) << t;
        bool appendedKept = true;
        for (size_t i = count; i < capacity; ++i)
            appendedKept = appendedKept && events[i].m_lDelta == int32_t(i % 1000) && events[i].m_bStatus == 0xB0 &&
                           events[i].m_bData1 == i % 128 && events[i].m_arrData.size() == 1 &&
                           events[i].m_arrData[0] == i % 99;
        EXPECT_TRUE(appendedKept) << t;
    }
}

}  // namespace
