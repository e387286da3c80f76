// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded song as it is written to disk and read back.
#include <gtest/gtest.h>

#include <vector>

#include "document/smf.h"
#include "view/record/recorder.h"

namespace {

uint32_t Pack(uint8_t status, uint8_t d1, uint8_t d2) { return status | (d1 << 8) | (d2 << 16); }

TEST(RecordedFile, BytesOfASongWithAProgramChangeAndANote)
{
    korvanel::Recorder recorder;
    recorder.Start();
    recorder.Receive(400, Pack(0xC2, 0x05, 0x00));
    recorder.Receive(650, Pack(0x92, 0x3C, 0x64));
    recorder.Receive(650 + 200, Pack(0x92, 0x3C, 0x00));
    CSong song;
    korvanel::SetRecordedHeader(song);
    song.m_arrTracks.push_back(recorder.Finish());

    const std::vector<uint8_t> events = {
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // time signature
        0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,              // key signature
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0xA0, 0x00,        // tempo: 1 tick = 1 ms
        0x83, 0x10, 0xC2, 0x05,                          // 400 ms: program change, one data byte
        0x81, 0x7A, 0x92, 0x3C, 0x64,                    // 250 ms later: note on
        0x81, 0x48, 0x82, 0x3C, 0x00,                    // 200 ms later: velocity 0 stored as note off
        0x01, 0xFF, 0x2F, 0x00,                          // end of track at delta 1
    };
    std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x04, 0x00,
                                     'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(events.size())};
    expected.insert(expected.end(), events.begin(), events.end());

    const auto bytes = korvanel::WriteSong(song);
    EXPECT_EQ(bytes, expected);

    CSong back;
    ASSERT_EQ(korvanel::ReadSong(bytes, back).code, korvanel::kLoadHeaderOk);
    EXPECT_EQ(back.m_wFormat, 0);
    EXPECT_EQ(back.m_wTrackCount, 1);
    EXPECT_EQ(back.m_wDivision, 1024);
    ASSERT_EQ(back.m_arrTracks.size(), 1u);
    EXPECT_EQ(back.m_arrTracks[0]->m_arrEvents, song.m_arrTracks[0]->m_arrEvents);
}

}  // namespace
