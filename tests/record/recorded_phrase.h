// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks of what came of a phrase played into a recorder by a PhrasePeer: the saved
// song and what the through output passed on. Shared by the end-to-end recording tests
// of korvanel-cli and of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/smf.h"
#include "tests/record/phrase_peer.h"
#include "tests/support/jack_peer.h"
#include "tests/support/song_builder.h"

namespace korvanel::test {

// Messages cross between JACK clients in whole periods (256 frames at 48 kHz, 5.3 ms)
// and time stamps are whole milliseconds, so a recorded time may differ from the sent
// time by up to two periods and a millisecond.
constexpr int kRecordToleranceMs = 12;

// The saved recording of phrase, as played (PlayPhrase's or Finish's answer: the times
// are the frames the peer wrote at, so only the program is measured): format 0, one
// track, division 1024 (a tick is a millisecond), the three fixed events, every message as stored at its time (counted
// from the first) within kRecordToleranceMs, and the end of track a tick after the last.
// recordedMs: the time from the first message to the last, as recorded. context is
// shown when the number of events is wrong.
inline void ExpectRecordedPhrase(const std::vector<uint8_t>& file, const std::vector<Note>& phrase, long& recordedMs,
                                 const std::string& context = "")
{
    CSong song;
    ASSERT_EQ(ReadSong(file, song).code, kLoadHeaderOk);
    EXPECT_EQ(song.m_wFormat, 0);
    EXPECT_EQ(song.m_wTrackCount, 1);
    EXPECT_EQ(song.m_wDivision, 1024);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    const auto& events = song.m_arrTracks[0]->m_arrEvents;
    ASSERT_EQ(events.size(), 3 + phrase.size() + 1) << context;

    const std::vector<std::vector<uint8_t>> fixed = {
        {0xFF, 0x58, 0x04, 0x02, 0x18, 0x08}, {0xFF, 0x59, 0x00, 0x00}, {0xFF, 0x51, 0x0F, 0xA0, 0x00}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].m_lDelta, 0);
        EXPECT_EQ(EventBytes(events[i]), fixed[i]);
    }
    EXPECT_GT(events[3].m_lDelta, 0) << "the first delta counts from the start of the input";
    long first = -1, at = 0, worst = 0;
    for (size_t i = 0; i < phrase.size(); ++i) {
        const CMIDIEvent& e = events[3 + i];
        at += e.m_lDelta;
        if (first < 0) first = at;
        EXPECT_EQ(EventBytes(e), phrase[i].stored) << "message " << i;
        EXPECT_NEAR(at - first, phrase[i].atMs, kRecordToleranceMs) << "message " << i;
        worst = std::max(worst, std::labs(at - first - phrase[i].atMs));
    }
    std::printf("largest timing difference: %ld ms\n", worst);
    EXPECT_EQ(events.back().m_lDelta, 1);
    EXPECT_EQ(EventBytes(events.back()), (std::vector<uint8_t>{0xFF, 0x2F}));
    recordedMs = at - first;
}

// Through: the phrase arrived at the output in order, as stored (releases as note offs).
inline void ExpectPassedOn(const std::vector<PeerMessage>& heard, const std::vector<Note>& phrase)
{
    ASSERT_EQ(heard.size(), phrase.size());
    for (size_t i = 0; i < phrase.size(); ++i) EXPECT_EQ(heard[i].bytes, phrase[i].stored) << "through " << i;
}

}  // namespace korvanel::test
