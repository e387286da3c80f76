// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli play --start on the JACK server: a test client hears the controllers,
// program and pitch bend in force at the start point first, then the song from there,
// then the channel left neutral.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/midi/smf_builder.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace smftest;
using korvanel::test::Child;
using korvanel::test::JackPeer;

Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) { return Cat({Vlq(delta), Bytes(bytes)}); }

}  // namespace

TEST(PlayCli, StartPlaysFromThereWithTheChasedStateFirst)
{
    JackPeer peer("play-cli-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    // 96 ticks a quarter at 120 bpm (a tick is 5.2 ms), channel 1.
    const Bytes song = Cat({Header(0, 1, 96), Track(Cat({
        Ev(0, {0xB0, 0x07, 0x64}),
        Ev(0, {0xC0, 0x05}),
        Ev(0, {0xE0, 0x00, 0x50}),
        Ev(0, {0x90, 0x3C, 0x64}),
        Ev(96, {0x80, 0x3C, 0x00}),
        Ev(96, {0xB0, 0x07, 0x50}),   // 1 s: volume 80
        Ev(0, {0x90, 0x3E, 0x64}),    // a note that began before the start: not sent
        Ev(108, {0x80, 0x3E, 0x00}),  // tick 300, 62.5 ms after the start
        Ev(84, {0x90, 0x40, 0x64}),   // 2 s
        Ev(96, {0x80, 0x40, 0x00}),
        EndOfTrack()}))});
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "start.mid";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));

    const std::vector<std::vector<uint8_t>> expected = {
        {0xC0, 0x05}, {0xB0, 0x07, 0x50}, {0xE0, 0x00, 0x50},  // chased: program, controllers, bend
        {0x80, 0x3E, 0x00}, {0x90, 0x40, 0x64}, {0x80, 0x40, 0x00},
        // the end: pedals up, bend centred, controllers reset
        {0xB0, 64, 0}, {0xB0, 66, 0}, {0xB0, 67, 0}, {0xE0, 0x00, 0x40}, {0xB0, 121, 0}};
    // The output is named, not numbered: other tests' ports come and go on the server.
    const size_t before = peer.Heard().size();
    Child play({KORVANEL_CLI_PATH, "play", file, "--start", "1.5", "--out", peer.InPortName()});
    ASSERT_EQ(play.Wait(20s), 0) << play.Stderr();
    std::this_thread::sleep_for(100ms);
    const auto all = peer.Heard();
    std::vector<korvanel::test::PeerMessage> got(all.begin() + long(before), all.end());
    ASSERT_EQ(got.size(), expected.size()) << "the song arrives whole";
    // Order and completeness; the times are the scheduler's tests' business.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i].bytes, expected[i]) << "message " << i;
    // Standard output not a terminal: no progress line.
    const auto run = korvanel::test::RunCommand("'" KORVANEL_CLI_PATH "' play '" + file + "' --start 2.2 --out '" +
                                                    peer.InPortName() + "'",
                                                dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}
