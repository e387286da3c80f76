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
#include "tests/record/click_take.h"
#include "tests/record/frame_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/midi_devices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;
using korvanel::test::FrameEvent;
using korvanel::test::FramePeer;
using korvanel::test::Take;

constexpr int kBeatsPerBar = 3;       // "2:ワルツ"
constexpr int64_t kBeatUs = 600'000;  // tempo 100
constexpr int kNotesOnBeats = 8;
constexpr int64_t kToleranceUs = 10'000;

Take ReadTake(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
    CSong song;
    EXPECT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
    return korvanel::test::TakeOf(song);
}

TEST(RecordClick, NotesPlayedOnTheClicksBeatsLandOnTheBeatsOfTheTake)
{
    FramePeer peer("rec-click-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server";
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    const double framesPerUs = peer.Rate() / 1e6;
    const auto beatFrames = uint32_t(double(kBeatUs) * framesPerUs + 0.5);

    // Two notes during the count-in, then a note on each beat of the take, counted by the
    // peer from the first click it hears: handed over now, so that no thread of the test
    // has to be on time.
    const std::vector<FrameEvent> played = korvanel::test::NotesOnBeats(0, beatFrames, kBeatsPerBar, kNotesOnBeats);
    peer.PlayAfterFirstHeard(played);

    korvanel::test::ScratchDir dir;
    const std::string file = dir / "waltz.mid";
    Child cli({KORVANEL_CLI_PATH,
               "record",
               file,
               "--click",
               "--pattern",
               "2",
               "--tempo",
               "100",
               "--ch1",
               "10",
               "--ch2",
               "10",
               "--pitch1",
               "76",
               "--pitch2",
               "77",
               "--through",
               "--in",
               peer.OutPortName(),
               "--out",
               peer.InPortName()});
    ASSERT_TRUE(cli.Started());
    ASSERT_TRUE(cli.WaitForText("stops and saves", 10s)) << cli.Stderr();

    // The count-in's first beat, as the peer heard it.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (peer.Heard().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(peer.Heard().empty()) << "no click arrived";
    ASSERT_EQ(peer.Heard().front().bytes[0], 0x99) << "the click comes first, on its channel";

    // Everything played, and passed back by the through (which has then also reached
    // the take): the bounds only keep a broken run from hanging.
    const auto playedBy = std::chrono::steady_clock::now() + 60s;
    while (peer.Echoed() < played.size() && std::chrono::steady_clock::now() < playedBy)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(peer.Played(), played.size());
    EXPECT_EQ(peer.Late(), 0u) << "the peer played after its frames";
    const std::vector<FrameEvent> heard = peer.Heard();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Stderr();

    // The click: every beat on its frame, the first of each bar accented; the through
    // output's notes came to the same port.
    std::vector<FrameEvent> clicks, echoes;
    for (const FrameEvent& e : heard) (e.bytes[0] == 0x99 ? clicks : echoes).push_back(e);
    ASSERT_GE(clicks.size(), size_t(kBeatsPerBar + kNotesOnBeats));
    korvanel::test::ExpectClicksOnBeats(clicks, beatFrames, kBeatsPerBar, 76, 77,
                                        int32_t(double(kToleranceUs) * framesPerUs));
    ASSERT_EQ(echoes.size(), size_t(2 + kNotesOnBeats)) << "through passes every note on";

    const Take take = ReadTake(file);
    EXPECT_EQ(take.division, 480);
    EXPECT_EQ(take.tempo, 600'000u);
    EXPECT_EQ(take.beatsPerBar, 3);
    korvanel::test::ExpectNotesOnBeats(take, played.size(), kNotesOnBeats, kBeatUs, kToleranceUs);
}

}  // namespace
