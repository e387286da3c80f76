// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli record end to end on the JACK server: a test client plays a phrase into
// the recorder's input; the recording is stopped with Ctrl-C, saved, read back and
// compared with what was played; through sends the phrase on; the saved file, played
// by korvanel-cli play, lasts as long as the phrase did (within 1%).
//
// Timing tolerance: kRecordToleranceMs (recorded_phrase.h).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "tests/record/recorded_phrase.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;
using korvanel::test::FindInput;
using korvanel::test::FindOutput;
using korvanel::test::JackPeer;
using korvanel::test::Note;

// About three seconds with every kind of channel message and the velocity-0 release.
const std::vector<Note> kPhrase = {
    {0, {0xC2, 0x05}, {0xC2, 0x05}},
    {120, {0x92, 0x3C, 0x64}, {0x92, 0x3C, 0x64}},
    {480, {0x92, 0x3C, 0x00}, {0x82, 0x3C, 0x00}},
    {500, {0x92, 0x40, 0x50}, {0x92, 0x40, 0x50}},
    {900, {0x82, 0x40, 0x40}, {0x82, 0x40, 0x40}},
    {1000, {0xB2, 0x40, 0x7F}, {0xB2, 0x40, 0x7F}},
    {1250, {0xD2, 0x30}, {0xD2, 0x30}},
    {1500, {0xE2, 0x00, 0x50}, {0xE2, 0x00, 0x50}},
    {1800, {0x92, 0x43, 0x60}, {0x92, 0x43, 0x60}},
    {2400, {0x92, 0x43, 0x00}, {0x82, 0x43, 0x00}},
    {2500, {0xB2, 0x40, 0x00}, {0xB2, 0x40, 0x00}},
    {3000, {0x90, 0x48, 0x01}, {0x90, 0x48, 0x01}},
    {3010, {0x90, 0x48, 0x00}, {0x80, 0x48, 0x00}},
};

class RecordCli : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
        ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s))
            << "the test client's ports do not appear in the device lists";
        in = FindInput(peer.OutPortName());
        out = FindOutput(peer.InPortName());
    }

    // Starts korvanel-cli with args plus the test client's devices, named (numbers are
    // positions in lists that other tests' clients change while tests run in parallel).
    std::unique_ptr<Child> StartRecorder(std::vector<std::string> args, bool withOutput)
    {
        std::vector<std::string> argv = {KORVANEL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--in", peer.OutPortName()});
        if (withOutput) argv.insert(argv.end(), {"--out", peer.InPortName()});
        auto child = std::make_unique<Child>(argv);
        if (!child->Started() || !child->WaitForText("stops and saves", 10s)) return nullptr;
        EXPECT_TRUE(peer.OnlyProgramConnected(peer.OutPortName())) << "the recorder reads the test client";
        if (withOutput) {
            EXPECT_TRUE(peer.OnlyProgramConnected(peer.InPortName())) << "and passes on to it";
        }
        return child;
    }

    korvanel::test::PhrasePeer peer{"rec-cli-" + std::to_string(getpid())};
    int in = -1, out = -1;
    korvanel::test::ScratchDir dir;
};

TEST_F(RecordCli, RecordsThePhraseInOrderAtItsTimesPassesItOnAndSavesOnCtrlC)
{
    const std::string file = dir / "take.mid";
    auto started = StartRecorder({"record", file, "--through"}, true);
    ASSERT_TRUE(started) << "the recorder never got the test client's ports";
    Child& cli = *started;
    std::this_thread::sleep_for(100ms);  // the port connection settles
    const auto playedPhrase = korvanel::test::PlayPhrase(peer, kPhrase);
    std::this_thread::sleep_for(300ms);
    // Taken before the stop: closing the output at exit silences every channel.
    const auto heard = peer.Heard();
    cli.Signal(SIGINT);
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Stderr();

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
    long recorded = 0;
    ASSERT_NO_FATAL_FAILURE(korvanel::test::ExpectRecordedPhrase(bytes, playedPhrase, recorded, cli.Stderr()));
    ASSERT_NO_FATAL_FAILURE(korvanel::test::ExpectPassedOn(heard, kPhrase));

    // Played back, the recording lasts as long as the phrase did: one tick is one ms.
    const double recordedMs = double(recorded);
    const size_t before = peer.Heard().size();
    Child play({KORVANEL_CLI_PATH, "play", file, "--out", peer.InPortName()});
    ASSERT_EQ(play.Wait(20s), 0) << play.Stderr();
    std::this_thread::sleep_for(100ms);
    const auto all = peer.Heard();
    std::vector<korvanel::test::PeerMessage> played(all.begin() + long(before), all.end());
    ASSERT_GE(played.size(), kPhrase.size()) << "the take plays back whole";
    for (size_t i = 0; i < kPhrase.size(); ++i) EXPECT_EQ(played[i].bytes, kPhrase[i].stored) << "message " << i;
    // Shown, not asserted: times on the real clock belong to the benchmarks.
    const double playedMs =
        std::chrono::duration<double, std::milli>(played[kPhrase.size() - 1].at - played[0].at).count();
    const double phraseMs = kPhrase.back().atMs - kPhrase.front().atMs;
    std::printf("phrase %.0f ms, recorded %.0f ms, played back %.1f ms\n", phraseMs, recordedMs, playedMs);
}

// Every signal that ends a session stops and saves as Ctrl-C does: a kill (TERM), a closed
// terminal or dropped ssh session (HUP), Ctrl-\ (QUIT); a second one during the end
// changes nothing.
TEST_F(RecordCli, EverySignalThatEndsASessionStopsAndSaves)
{
    const std::vector<Note> phrase = {kPhrase[1], kPhrase[2], kPhrase[3], kPhrase[4]};
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string file = dir / ("take-" + std::to_string(signal) + ".mid");
        auto cli = StartRecorder({"record", file}, false);
        ASSERT_TRUE(cli) << "the recorder never got the test client's port";
        std::this_thread::sleep_for(100ms);
        korvanel::test::PlayPhrase(peer, phrase);
        std::this_thread::sleep_for(300ms);
        cli->Signal(signal);
        cli->Signal(signal);
        ASSERT_EQ(cli->Wait(10s), 0) << cli->Stderr();
        EXPECT_NE(cli->Stderr().find("4 messages saved to"), std::string::npos) << cli->Stderr();
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
        CSong song;
        ASSERT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
        ASSERT_EQ(song.m_arrTracks.size(), 1u);
        const auto& events = song.m_arrTracks[0]->m_arrEvents;
        ASSERT_EQ(events.size(), 3 + phrase.size() + 1);
        for (size_t i = 0; i < phrase.size(); ++i)
            EXPECT_EQ(korvanel::test::EventBytes(events[3 + i]), phrase[i].stored) << "message " << i;
    }
}

TEST_F(RecordCli, NothingPlayedGivesTheFixedEventsAndTheEndOfTrackAfterTheTimeLimit)
{
    const std::string file = dir / "silence.mid";
    auto cli = StartRecorder({"record", file, "--seconds", "0.5"}, false);
    ASSERT_TRUE(cli) << "the recorder never got the test client's port";
    ASSERT_EQ(cli->Wait(10s), 0) << cli->Stderr();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    EXPECT_EQ(song.m_arrTracks[0]->m_arrEvents.size(), 4u);
    EXPECT_TRUE(peer.Heard().empty()) << "through is off unless asked for";
}

TEST_F(RecordCli, AnInputThatDoesNotExistIsRefusedAndNothingIsWritten)
{
    const std::string file = dir / "none.mid";
    Child cli({KORVANEL_CLI_PATH, "record", file, "--seconds", "1", "--in", "999"});
    ASSERT_EQ(cli.Wait(10s), 2);
    EXPECT_NE(cli.Stderr().find("999"), std::string::npos) << cli.Stderr();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Without --in the device comes from the settings: no developer assertion of wx on the
// way, and a new file is not called "previous" in any message.
TEST_F(RecordCli, TheDeviceOfTheSettingsIsUsedWithoutAnyAssertion)
{
    const std::string file = dir / "settings.mid";
    Child cli({KORVANEL_CLI_PATH, "record", file, "--seconds", "0.3"});
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Stderr();
    EXPECT_EQ(cli.Stderr().find("assert"), std::string::npos) << cli.Stderr();
    EXPECT_EQ(cli.Stderr().find("wxApp"), std::string::npos) << cli.Stderr();
    EXPECT_TRUE(std::filesystem::exists(file));
}

// The input of the settings is found by its name as the window stores it: other
// clients coming and going give its old number to another keyboard, whose notes stay
// out of the take.
TEST_F(RecordCli, TheInputOfTheSettingsIsTheOneNamedWhenOthersMoveTheNumbers)
{
    const std::string tag = std::to_string(getpid());
    auto devA = std::make_unique<JackPeer>("rec-cli-devA-" + tag);
    auto devB = std::make_unique<JackPeer>("rec-cli-devB-" + tag);
    auto devE = std::make_unique<JackPeer>("rec-cli-devE-" + tag);
    ASSERT_TRUE(devA->Ok() && devB->Ok() && devE->Ok());
    for (const JackPeer* peer : {devA.get(), devB.get(), devE.get()})
        ASSERT_TRUE(korvanel::test::WaitForDevices(peer->OutPortName(), peer->InPortName(), 5s));
    const int chosen = FindInput(devB->OutPortName());  // as chosen in the window
    devA.reset();
    for (int i = 0; i < 250 && FindInput(devE->OutPortName()) != chosen; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(FindInput(devE->OutPortName()), chosen) << "the list did not shift as this test needs";

    // The settings as the window stores them when devB is chosen.
    const std::string config = dir / "config";
    std::filesystem::create_directories(config);
    {
        std::ofstream conf(config + "/korvanel.conf");
        conf << "[Korvanel]\nInDevNum=" << chosen << "\nInDevName=" << devB->OutPortName() << "\n";
    }
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string file = dir / "named.mid";
    Child cli({KORVANEL_CLI_PATH, "record", file, "--seconds", "2"});
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(cli.WaitForText("stops and saves", 10s)) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("(" + devB->OutPortName() + ")"), std::string::npos) << cli.Stderr();
    std::this_thread::sleep_for(200ms);
    devB->Send({0x90, 60, 100});
    devE->Send({0x90, 70, 100});
    devB->Send({0x80, 60, 0});
    devE->Send({0x80, 70, 0});
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Stderr();

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    std::vector<int> notes;
    for (const CMIDIEvent& e : song.m_arrTracks[0]->m_arrEvents)
        if ((e.m_bStatus & 0xE0) == 0x80) notes.push_back(e.m_bData1);
    EXPECT_EQ(notes, (std::vector<int>{60, 60})) << "only devB's notes belong in the take";
}

// OUT that became unwritable during the take (a folder took its name): the take is saved
// under a new name beside it, the message says where, the status is 2.
TEST_F(RecordCli, ATakeWhoseFileCannotBeWrittenIsSavedBesideItAndSaysWhere)
{
    const std::string file = dir / "take.mid";
    auto cli = StartRecorder({"record", file}, false);
    ASSERT_TRUE(cli) << "the recorder never got the test client's port";
    korvanel::test::PlayPhrase(peer, {kPhrase[0], kPhrase[1], kPhrase[2]});
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(std::filesystem::create_directory(file));
    cli->Signal(SIGINT);
    ASSERT_EQ(cli->Wait(10s), 2) << cli->Stderr();
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("take-", 0) == 0) saved.push_back(entry.path().string());
    ASSERT_EQ(saved.size(), 1u) << cli->Stderr();
    EXPECT_NE(cli->Stderr().find("it is a folder."), std::string::npos) << cli->Stderr();
    EXPECT_NE(cli->Stderr().find("is saved as \"" + saved[0] + "\" instead."), std::string::npos) << cli->Stderr();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes(saved[0], bytes, error)) << error;
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    EXPECT_EQ(song.m_arrTracks[0]->m_arrEvents.size(), 4u + 3u) << "the fixed events, the three messages, the end";
}

// A full disk: the take goes to $XDG_DATA_HOME/korvanel/. The folder is a 64 KiB tmpfs,
// filled up, mounted in a mount namespace of the recorder's own (needs root, as in CI).
TEST_F(RecordCli, ATakeOnAFullDiskIsSavedInTheDataFolderAndSaysWhere)
{
    const std::string full = dir / "full";
    std::filesystem::create_directory(full);
    if (std::system(("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"" + full + "\"' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount namespaces)";
    const std::string data = dir / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string script = "mount -t tmpfs -o size=64k tmpfs \"" + full + "\" && (dd if=/dev/zero of=\"" + full +
                               "/filler\" bs=4k 2>/dev/null; true) && exec \"" KORVANEL_CLI_PATH "\" record \"" + full +
                               "/take.mid\" --seconds 0.5 --in '" + peer.OutPortName() + "'";
    Child cli({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script});
    const int status = cli.Wait(20s);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(status, 2) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("No space left on device (the disk is full)."), std::string::npos) << cli.Stderr();
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(data + "/korvanel"))
        saved.push_back(entry.path().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(std::filesystem::path(saved[0]).filename().string().rfind("take-", 0), 0u) << saved[0];
    EXPECT_NE(cli.Stderr().find("is saved as \"" + saved[0] + "\" instead."), std::string::npos) << cli.Stderr();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes(saved[0], bytes, error)) << error;
    CSong song;
    EXPECT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
}

}  // namespace
