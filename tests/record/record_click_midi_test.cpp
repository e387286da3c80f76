// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli record --click end to end on the JACK server: a peer hears the click and
// plays notes on its beats, at the very frames the click's beats came at; the take is
// stored in the click's bars, with tick 0 on the first beat after the count-in.
//
// What is compared are frames the server counted and ticks in the file, not when the
// test's threads ran: every note lies within 10 ms of its beat of the stored tempo map.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "tests/record/frame_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/midi_devices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;
using korvanel::test::FrameEvent;
using korvanel::test::FramePeer;

constexpr int kBeatsPerBar = 3;        // "2:ワルツ"
constexpr int64_t kBeatUs = 600'000;   // tempo 100
constexpr int kNotesOnBeats = 8;
constexpr int64_t kToleranceUs = 10'000;

struct TakeEvent {
    uint64_t tick;
    uint8_t status, data1;
};

// The take's channel events with their absolute ticks, its division, tempo and meter.
struct Take {
    uint16_t division = 0;
    uint32_t tempo = 0;
    int beatsPerBar = 0;
    std::vector<TakeEvent> events;
};

Take ReadTake(const std::string& path)
{
    Take take;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
    CSong song;
    EXPECT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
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

TEST(RecordClick, NotesPlayedOnTheClicksBeatsLandOnTheBeatsOfTheTake)
{
    FramePeer peer("rec-click-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server";
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    const double framesPerUs = peer.Rate() / 1e6;
    const auto beatFrames = uint32_t(double(kBeatUs) * framesPerUs + 0.5);

    korvanel::test::ScratchDir dir;
    const std::string file = dir / "waltz.mid";
    Child cli({KORVANEL_CLI_PATH, "record", file, "--click", "--pattern", "2", "--tempo", "100", "--ch1", "10",
               "--ch2", "10", "--pitch1", "76", "--pitch2", "77", "--through", "--in", peer.OutPortName(), "--out",
               peer.InPortName()});
    ASSERT_TRUE(cli.Started());
    ASSERT_TRUE(cli.WaitForText("stops and saves", 10s)) << cli.Stderr();

    // The count-in's first beat, as the peer heard it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (peer.Heard().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(peer.Heard().empty()) << "no click arrived";
    const FrameEvent first = peer.Heard().front();
    ASSERT_EQ(first.bytes[0], 0x99) << "the click comes first, on its channel";

    // One note during the count-in (its second beat), then a note on each beat of the take.
    std::vector<FrameEvent> played;
    const uint32_t countIn = first.frame + beatFrames;
    played.push_back({countIn, {0x90, 59, 100}});
    played.push_back({countIn + beatFrames / 4, {0x80, 59, 0}});
    for (int j = 0; j < kNotesOnBeats; ++j) {
        const uint32_t beat = first.frame + uint32_t(kBeatsPerBar + j) * beatFrames;
        played.push_back({beat, {0x90, uint8_t(60 + j), 100}});
        played.push_back({beat + beatFrames / 2, {0x80, uint8_t(60 + j), 0}});
    }
    peer.PlayAt(played);
    const auto playedBy = std::chrono::steady_clock::now() + 20s;
    while (peer.Played() < played.size() && std::chrono::steady_clock::now() < playedBy)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(peer.Played(), played.size());
    ASSERT_EQ(peer.Late(), 0u) << "the peer played after its frames: the machine is too busy for this test";
    std::this_thread::sleep_for(400ms);
    const std::vector<FrameEvent> heard = peer.Heard();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Stderr();

    // The click: every beat on its frame, the first of each bar accented; the through
    // output's notes came to the same port.
    std::vector<FrameEvent> clicks, echoes;
    for (const FrameEvent& e : heard) (e.bytes[0] == 0x99 ? clicks : echoes).push_back(e);
    ASSERT_GE(clicks.size(), size_t(kBeatsPerBar + kNotesOnBeats));
    for (size_t i = 0; i < clicks.size(); ++i) {
        const int32_t off = int32_t(clicks[i].frame - (first.frame + uint32_t(i) * beatFrames));
        EXPECT_LE(std::abs(off), int32_t(double(kToleranceUs) * framesPerUs)) << "click " << i << " off by " << off;
        EXPECT_EQ(clicks[i].bytes[1], i % kBeatsPerBar == 0 ? 76 : 77) << "click " << i;
        EXPECT_EQ(clicks[i].bytes[2], i % kBeatsPerBar == 0 ? 0x70 : 0x60) << "click " << i;
    }
    ASSERT_EQ(echoes.size(), size_t(1 + kNotesOnBeats)) << "through passes every note on";

    const Take take = ReadTake(file);
    EXPECT_EQ(take.division, 480);
    EXPECT_EQ(take.tempo, 600'000u);
    EXPECT_EQ(take.beatsPerBar, 3);
    ASSERT_EQ(take.events.size(), played.size()) << "every note and release, and nothing of the click";
    for (const TakeEvent& e : take.events) EXPECT_NE(e.status & 0x0F, 9) << "the click is never in the take";
    // The count-in's note is kept at the take's start.
    EXPECT_EQ(take.events[0].tick, 0u);
    EXPECT_EQ(take.events[0].data1, 59);
    // Each note on its beat: the beat's time of the stored tempo map against the frame
    // it was played at, counted from the first beat after the count-in.
    std::vector<TakeEvent> ons;
    for (const TakeEvent& e : take.events)
        if ((e.status & 0xF0) == 0x90 && e.data1 >= 60) ons.push_back(e);
    ASSERT_EQ(ons.size(), size_t(kNotesOnBeats));
    for (int j = 0; j < kNotesOnBeats; ++j) {
        EXPECT_EQ(ons[size_t(j)].data1, 60 + j) << "in the order played";
        const int64_t atUs = int64_t(ons[size_t(j)].tick) * take.tempo / take.division;
        EXPECT_LE(std::abs(atUs - j * kBeatUs), kToleranceUs) << "note on beat " << j << " at " << atUs << " µs";
        std::printf("beat %d: tick %llu (%+.2f ms)\n", j, static_cast<unsigned long long>(ons[size_t(j)].tick),
                    double(atUs - j * kBeatUs) / 1000.0);
    }
}

}  // namespace
