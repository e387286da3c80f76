// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli play and record when the JACK server, or the source's client, goes away
// under them: each notices, stops, says so in plain words and exits with status 2;
// record first saves the take.
// Each test starts a JACK server of its own (the dummy back end) and stops it mid-way;
// devices are given by port name (--in/--out).
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/midi/smf_builder.h"
#include "tests/record/own_jack_server.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;
using korvanel::test::Peer;
using korvanel::test::Server;
using korvanel::test::WaitFor;

// Gives each test a private JACK server and a peer client on it, which serves as the source for
// record and the destination for play. Members are destroyed in reverse order, so the peer goes
// before the server it was opened on.
class ServerGone : public testing::Test {
protected:
    void SetUp() override
    {
        // Opening a client fails until the server is ready, and libjack would print its complaints
        // for each attempt below.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        // A server of our own, by a name only this test uses; the children inherit it.
        const std::string server = "korvanel-gone-" + std::to_string(getpid());
        // These must be set before the server, the peer or a child starts, since libjack looks up
        // the server's name when a client opens. JACK_NO_START_SERVER keeps libjack from launching
        // a server of its own, which would also hide the death of this one.
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("KORVANEL_MIDI_API", "jack", 1);
        jackd = std::make_unique<Server>(korvanel::test::DummyServerArgs());
        ASSERT_TRUE(jackd->Started());
        // A started process is not yet a server that accepts clients, so a new peer is tried until
        // one opens. A failed one is dropped at once; after success the member holds the open
        // peer. If the time runs out, the fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(WaitFor(
            [&] {
                peer = std::make_unique<Peer>("kvgone-" + std::to_string(getpid()));
                if (peer->Ok()) return true;
                peer.reset();
                return false;
            },
            10s))
            << "the test's JACK server did not start (JACK allows only a few servers at once)";
    }
    // EXPECT lets the test go on after a failed stop, so the child's status and error text are
    // still reported.
    void StopServer() { EXPECT_TRUE(jackd->Stop()) << "the server did not stop"; }

    std::unique_ptr<Server> jackd;
    std::unique_ptr<Peer> peer;
    korvanel::test::ScratchDir dir;
};

}  // namespace

TEST_F(ServerGone, PlayStopsSaysWhyAndExitsWithTwo)
{
    using namespace smftest;
    Bytes notes;
    // Each round lasts 48 + 48 = 96 ticks, one quarter at division 96. With no tempo event the
    // MIDI default of half a second per quarter holds, so 100 rounds last 50 s, well beyond the 10
    // s allowed for the exit.
    for (int i = 0; i < 100; ++i) notes = Cat({notes, Vlq(48), {0x90, 0x3C, 0x40}, Vlq(48), {0x80, 0x3C, 0x00}});
    const std::string path = dir / "long.mid";
    const Bytes file = Cat({Header(0, 1, 96), Track(Cat({notes, EndOfTrack()}))});  // 50 s
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the child opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    Child play({KORVANEL_CLI_PATH, "play", path, "--out", peer->InName()});
    // The server may stop only once play is under way; otherwise the test would see a failed start
    // instead of a loss in mid-song.
    ASSERT_TRUE(WaitFor([&] { return peer->Heard() >= 2; }, 10s)) << play.Stderr();
    StopServer();
    EXPECT_EQ(play.Wait(10s), 2) << "play went on to the song's end, or ended well: " << play.Stderr();
    EXPECT_NE(play.Stderr().find("The JACK server has stopped."), std::string::npos) << play.Stderr();
}

// The built-in synthesizer plays through a JACK client of its own: play and the
// metronome notice its server's death as they do a JACK port's.
TEST_F(ServerGone, TheSynthesizersServerGoingStopsPlayAndRhythmWithTwo)
{
    using namespace smftest;
    Bytes notes;
    for (int i = 0; i < 100; ++i) notes = Cat({notes, Vlq(48), {0x90, 0x3C, 0x40}, Vlq(48), {0x80, 0x3C, 0x00}});
    const std::string path = dir / "long.mid";
    const Bytes file = Cat({Header(0, 1, 96), Track(Cat({notes, EndOfTrack()}))});  // 50 s
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Needed because the peer hears only what is sent to its own port, while two of the three
    // children play on output 0. Those are seen by the synthesizer's port appearing on the server.
    korvanel::test::AudioListener listener("kvgone-ear-" + std::to_string(getpid()), false);
    ASSERT_TRUE(listener.Ok());
    Child play({KORVANEL_CLI_PATH, "play", path, "--out", "0"});
    Child rhythm({KORVANEL_CLI_PATH, "rhythm", "--out", "0", "--tempo", "120"});
    Child rhythmOnPort({KORVANEL_CLI_PATH, "rhythm", "--out", peer->InName(), "--tempo", "120"});
    // Port names are unique within a server, so this shows that one synthesizer client is up, not
    // which child it belongs to. The pause further down gives the other one time.
    ASSERT_TRUE(WaitFor([&] { return listener.PortExists("Korvanel synth:left"); }, 10s)) << play.Stderr();
    ASSERT_TRUE(WaitFor([&] { return peer->Heard() >= 2; }, 10s)) << rhythmOnPort.Stderr();
    std::this_thread::sleep_for(1s);  // both synthesizers have sounded their first notes
    StopServer();
    for (Child* child : {&play, &rhythm, &rhythmOnPort}) {
        EXPECT_EQ(child->Wait(10s), 2) << "went on to the end, or ended well: " << child->Stderr();
        EXPECT_NE(child->Stderr().find("The JACK server has stopped."), std::string::npos) << child->Stderr();
    }
}

TEST_F(ServerGone, RecordSavesTheTakeSaysWhyAndExitsWithTwo)
{
    const std::string out = dir / "take.mid";
    Child record({KORVANEL_CLI_PATH, "record", out, "--in", peer->OutName()});
    // Notes sent before the recorder listens would be missing from the take, and the count of 3
    // below would fail.
    ASSERT_TRUE(record.WaitForText("recording from input", 10s)) << record.Stderr();
    for (int i = 0; i < 3; ++i) {
        peer->Send();
        std::this_thread::sleep_for(100ms);
    }
    // Messages cross between clients a period at a time; the last note must reach the recorder
    // before the server goes.
    std::this_thread::sleep_for(200ms);
    StopServer();
    EXPECT_EQ(record.Wait(10s), 2) << record.Stderr();
    EXPECT_NE(record.Stderr().find("recording stopped: The JACK server has stopped."), std::string::npos)
        << record.Stderr();
    std::smatch saved;
    // The match results point into the searched string, so it is copied into a variable that
    // outlives them.
    const std::string err = record.Stderr();
    ASSERT_TRUE(std::regex_search(err, saved, std::regex("([0-9]+) messages saved"))) << err;
    EXPECT_EQ(saved[1], "3") << "the take is kept";
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ServerGone, RecordSavesTheTakeWhenItsSourceClosesItsClient)
{
    const std::string out = dir / "take.mid";
    // Taken before the peer closes, as the name is needed again for the expected message.
    const std::string source = peer->OutName();
    // The limit of 30 s is longer than the 10 s wait, so an exit in time can only come from the
    // loss of the source. The server keeps running here, which is why the message names the input
    // instead.
    Child record({KORVANEL_CLI_PATH, "record", out, "--in", source, "--seconds", "30"});
    ASSERT_TRUE(record.WaitForText("recording from input", 10s)) << record.Stderr();
    for (int i = 0; i < 3; ++i) {
        peer->Send();
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(200ms);
    peer->Close();
    EXPECT_EQ(record.Wait(10s), 2) << "the take went on to its time limit: " << record.Stderr();
    const std::string err = record.Stderr();
    EXPECT_NE(err.find("recording stopped: The MIDI input \"" + source + "\" has gone away."), std::string::npos)
        << err;
    EXPECT_NE(err.find("3 messages saved"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ServerGone, RecordSaysHowManyMessagesWereLostAndSavesTheRest)
{
    const std::string out = dir / "take.mid";
    // Nothing goes away in this test: the take ends by its own limit of 3 s, hence the status 0
    // below.
    Child record({KORVANEL_CLI_PATH, "record", out, "--in", peer->OutName(), "--seconds", "3"});
    ASSERT_TRUE(record.WaitForText("recording from input", 10s)) << record.Stderr();
    constexpr int kSent = 20000;  // far more than one cycle's buffer holds
    peer->SendBurst(kSent);
    EXPECT_EQ(record.Wait(10s), 0) << "a take with losses is still a take: " << record.Stderr();
    const std::string err = record.Stderr();
    std::smatch lost, saved;
    ASSERT_TRUE(
        std::regex_search(err, lost, std::regex("([0-9]+) messages were lost \\(the system was too busy\\)\\.")))
        << err;
    ASSERT_TRUE(std::regex_search(err, saved, std::regex("([0-9]+) messages saved"))) << err;
    // Checked apart from the sum, because 0 lost and 20000 saved would also add up. With both
    // above zero, a take of, say, 15000 saved messages must report exactly 5000 lost.
    EXPECT_GT(std::stoi(lost[1]), 0) << err;
    EXPECT_GT(std::stoi(saved[1]), 0);
    EXPECT_EQ(std::stoi(lost[1]) + std::stoi(saved[1]), kSent)
        << "every message is either saved or counted lost: " << err;
}
