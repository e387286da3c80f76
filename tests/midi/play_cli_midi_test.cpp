// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli play --start on the JACK server: a test client hears the controllers,
// program and pitch bend in force at the start point first, then the song from there,
// then the channel left neutral.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    return Cat({Vlq(delta), Bytes(bytes)});
}

}  // namespace

TEST(PlayCli, StartPlaysFromThereWithTheChasedStateFirst)
{
    JackPeer peer("play-cli-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    // 96 ticks a quarter at 120 bpm (a tick is 5.2 ms), channel 1.
    const Bytes song =
        Cat({Header(0, 1, 96), Track(Cat({Ev(0, {0xB0, 0x07, 0x64}), Ev(0, {0xC0, 0x05}), Ev(0, {0xE0, 0x00, 0x50}),
                                          Ev(0, {0x90, 0x3C, 0x64}), Ev(96, {0x80, 0x3C, 0x00}),
                                          Ev(96, {0xB0, 0x07, 0x50}),   // 1 s: volume 80
                                          Ev(0, {0x90, 0x3E, 0x64}),    // a note that began before the start: not sent
                                          Ev(108, {0x80, 0x3E, 0x00}),  // tick 300, 62.5 ms after the start
                                          Ev(84, {0x90, 0x40, 0x64}),   // 2 s
                                          Ev(96, {0x80, 0x40, 0x00}), EndOfTrack()}))});
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "start.mid";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));

    const std::vector<std::vector<uint8_t>> expected = {{0xC0, 0x05},
                                                        {0xB0, 0x07, 0x50},
                                                        {0xE0, 0x00, 0x50},  // chased: program, controllers, bend
                                                        {0x80, 0x3E, 0x00},
                                                        {0x90, 0x40, 0x64},
                                                        {0x80, 0x40, 0x00},
                                                        // the end: pedals up, bend centred, controllers reset
                                                        {0xB0, 64, 0},
                                                        {0xB0, 66, 0},
                                                        {0xB0, 67, 0},
                                                        {0xE0, 0x00, 0x40},
                                                        {0xB0, 121, 0}};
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
    const auto run = korvanel::test::RunCommand(
        "'" KORVANEL_CLI_PATH "' play '" + file + "' --start 2.2 --out '" + peer.InPortName() + "'", dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

namespace {

using Messages = std::vector<std::vector<uint8_t>>;

void WriteSong(const std::string& file, const Bytes& song)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
}

// Runs korvanel-cli play with args to the peer and returns what the peer heard.
std::vector<korvanel::test::PeerMessage> PlayHeard(JackPeer& peer, std::vector<std::string> args)
{
    const size_t before = peer.Heard().size();
    std::vector<std::string> argv = {KORVANEL_CLI_PATH, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--out", peer.InPortName()});
    Child play(argv);
    EXPECT_EQ(play.Wait(30s), 0) << play.Stderr();
    std::this_thread::sleep_for(100ms);
    const auto all = peer.Heard();
    return {all.begin() + long(before), all.end()};
}

bool IsNoteOn(const std::vector<uint8_t>& m)
{
    return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0;
}
bool IsNote(const std::vector<uint8_t>& m)
{
    return m.size() == 3 && ((m[0] & 0xF0) == 0x90 || (m[0] & 0xF0) == 0x80);
}

Messages Notes(const std::vector<korvanel::test::PeerMessage>& heard)
{
    Messages out;
    for (const auto& m : heard)
        if (IsNote(m.bytes)) out.push_back(m.bytes);
    return out;
}

// Two tracks on channel 1, 96 ticks a quarter at 120 bpm: track 1 plays C and E,
// track 2 plays G and B a quarter later each; both set a controller.
Bytes TwoTracks()
{
    return Cat({Header(1, 2, 96),
                Track(Cat({Ev(0, {0xB0, 0x07, 0x64}), Ev(0, {0x90, 0x3C, 0x64}), Ev(48, {0x80, 0x3C, 0x00}),
                           Ev(48, {0x90, 0x40, 0x64}), Ev(48, {0x80, 0x40, 0x00}), EndOfTrack()})),
                Track(Cat({Ev(0, {0xB0, 0x0A, 0x20}), Ev(48, {0x90, 0x43, 0x64}), Ev(48, {0x80, 0x43, 0x00}),
                           Ev(48, {0x90, 0x47, 0x64}), Ev(48, {0x80, 0x47, 0x00}), EndOfTrack()}))});
}

}  // namespace

TEST(PlayCli, MuteAndSoloDropExactlyThatTracksNotes)
{
    JackPeer peer("play-mix-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "two.mid";
    WriteSong(file, TwoTracks());
    const Messages track1 = {{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}, {0x90, 0x40, 0x64}, {0x80, 0x40, 0x00}};
    const Messages track2 = {{0x90, 0x43, 0x64}, {0x80, 0x43, 0x00}, {0x90, 0x47, 0x64}, {0x80, 0x47, 0x00}};
    struct Case {
        std::vector<std::string> args;
        Messages notes;
    } cases[] = {
        {{"--mute", "2"}, track1},
        {{"--solo", "2"}, track2},
        {{"--solo", "1,2", "--mute", "1"}, track2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto heard = PlayHeard(peer, args);
        EXPECT_EQ(Notes(heard), c.notes) << c.args[0] << " " << c.args[1];
        // Both tracks' controllers still go.
        size_t controllers = 0;
        for (const auto& m : heard)
            if (m.bytes == std::vector<uint8_t>{0xB0, 0x07, 0x64} || m.bytes == std::vector<uint8_t>{0xB0, 0x0A, 0x20})
                ++controllers;
        EXPECT_EQ(controllers, 2u) << c.args[0];
    }
}

TEST(PlayCli, HalfTempoTakesTwiceAsLongWithTheOnsetsInOrder)
{
    JackPeer peer("play-tempo-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "two.mid";
    WriteSong(file, TwoTracks());
    const auto heard = PlayHeard(peer, {file, "--tempo-scale", "50"});
    const Messages all = {{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}, {0x90, 0x43, 0x64}, {0x90, 0x40, 0x64},
                          {0x80, 0x43, 0x00}, {0x80, 0x40, 0x00}, {0x90, 0x47, 0x64}, {0x80, 0x47, 0x00}};
    EXPECT_EQ(Notes(heard), all);
    // First to last onset: 750 ms of song, 1.5 s at half tempo. A late server only
    // makes it longer, so only the lower bound is asserted (less a JACK period).
    std::vector<std::chrono::steady_clock::time_point> onsets;
    for (const auto& m : heard)
        if (IsNoteOn(m.bytes)) onsets.push_back(m.at);
    ASSERT_EQ(onsets.size(), 4u);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(onsets.back() - onsets.front());
    std::printf("half tempo: first to last onset %lld ms (song 750 ms)\n", static_cast<long long>(span.count()));
    EXPECT_GE(span.count(), 1500 - 6);
}

TEST(PlayCli, LoopPlaysItsPassesWholeAndEnds)
{
    JackPeer peer("play-loop-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "two.mid";
    WriteSong(file, TwoTracks());
    // From 0.25 s to 0.75 s: E and G (B at 0.75 s is the next pass's start instead).
    const auto heard = PlayHeard(peer, {file, "--loop", "0.25:0.75", "--loop-count", "3", "--mute", "1"});
    Messages pass = {{0x90, 0x43, 0x64}, {0x80, 0x43, 0x00}};
    Messages want;
    for (int i = 0; i < 3; ++i) want.insert(want.end(), pass.begin(), pass.end());
    EXPECT_EQ(Notes(heard), want);
}

TEST(PlayCli, PanicLeavesNothingSoundingAfterAKilledPlayer)
{
    JackPeer peer("play-panic-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    korvanel::test::ScratchDir dir;
    const std::string file = dir / "held.mid";
    // Notes on channels 1 and 10 held for 10 s under the sustain pedal, a bend.
    WriteSong(file, Cat({Header(0, 1, 96),
                         Track(Cat({Ev(0, {0xB0, 0x40, 0x7F}), Ev(0, {0xE0, 0x00, 0x60}), Ev(0, {0x90, 0x3C, 0x64}),
                                    Ev(0, {0x99, 0x24, 0x64}), Ev(1920, {0x80, 0x3C, 0x00}), Ev(0, {0x89, 0x24, 0x00}),
                                    EndOfTrack()}))}));
    const size_t before = peer.Heard().size();
    Child play({KORVANEL_CLI_PATH, "play", file, "--out", peer.InPortName()});
    for (int i = 0; i < 200 && peer.Heard().size() < before + 4; ++i) std::this_thread::sleep_for(10ms);
    play.Signal(SIGKILL);  // no neutral end: the notes stay on
    play.Wait(5s);
    Child panic({KORVANEL_CLI_PATH, "panic", "--out", peer.InPortName()});
    ASSERT_EQ(panic.Wait(20s), 0) << panic.Stderr();
    std::this_thread::sleep_for(100ms);
    const auto all = peer.Heard();
    // What the peer holds: notes on until a note-off or all notes off (123) on their
    // channel, the sustain pedal, the bend.
    std::vector<std::vector<bool>> sounding(16, std::vector<bool>(128));
    std::vector<bool> pedal(16), bent(16);
    size_t heardOn = 0;
    for (size_t i = before; i < all.size(); ++i) {
        const auto& m = all[i].bytes;
        if (m.size() != 3) continue;
        const unsigned ch = m[0] & 15, kind = m[0] & 0xF0;
        if (kind == 0x90 && m[2]) {
            sounding[ch][m[1]] = true;
            ++heardOn;
        } else if (kind == 0x80 || kind == 0x90) {
            sounding[ch][m[1]] = false;
        } else if (kind == 0xB0 && m[1] == 123) {
            sounding[ch].assign(128, false);
        } else if (kind == 0xB0 && m[1] == 64) {
            pedal[ch] = m[2] >= 64;
        } else if (kind == 0xE0) {
            bent[ch] = !(m[1] == 0 && m[2] == 0x40);
        }
    }
    EXPECT_EQ(heardOn, 2u) << "both notes began before the kill";
    for (unsigned ch = 0; ch < 16; ++ch) {
        for (unsigned key = 0; key < 128; ++key)
            EXPECT_FALSE(sounding[ch][key]) << "channel " << ch + 1 << " key " << key;
        EXPECT_FALSE(pedal[ch]) << "channel " << ch + 1;
        EXPECT_FALSE(bent[ch]) << "channel " << ch + 1;
    }
}
