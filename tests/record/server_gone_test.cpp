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
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;

// A JACK client with a MIDI input that counts note-ons and an output that sends one
// note-on each time Send is called. Never closed: libjack may hang closing a client
// whose server died (the test process ends soon after).
class Peer {
public:
    explicit Peer(const std::string& name) : m_name(name)
    {
        m_client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!m_client) return;
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!Ok()) return;
        jack_set_process_callback(m_client, &Peer::Process, this);
        jack_activate(m_client);
    }
    ~Peer()
    {
        // One that never became active goes at once (a server still starting up).
        if (m_client && !Ok()) jack_client_close(m_client);
    }
    bool Ok() const { return m_client && m_in && m_out; }
    std::string InName() const { return m_name + ":in"; }
    std::string OutName() const { return m_name + ":out"; }
    int Heard() const { return m_heard.load(); }
    void Send() { m_toSend.fetch_add(1); }
    // Sends count note-ons in one cycle: more than a port's buffer holds are lost there.
    void SendBurst(int count) { m_burst.store(count); }
    // Closes the client as a program that ends does: its ports are not unregistered first.
    void Close()
    {
        if (m_client) jack_client_close(m_client);
        m_client = nullptr;
    }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Peer*>(arg);
        void* in = jack_port_get_buffer(self->m_in, frames);
        for (uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) == 0 && e.size == 3 && (e.buffer[0] & 0xF0) == 0x90 && e.buffer[2])
                self->m_heard.fetch_add(1);
        }
        void* out = jack_port_get_buffer(self->m_out, frames);
        jack_midi_clear_buffer(out);
        if (const int burst = self->m_burst.exchange(0); burst > 0) {
            const jack_midi_data_t note[3] = {0x90, 0x3C, 0x64};
            for (int i = 0; i < burst; ++i) jack_midi_event_write(out, 0, note, 3);
        }
        if (self->m_toSend.load() > 0) {
            self->m_toSend.fetch_sub(1);
            const jack_midi_data_t note[3] = {0x90, 0x3C, 0x64};
            jack_midi_event_write(out, 0, note, 3);
        }
        return 0;
    }

    std::string m_name;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_out = nullptr;
    std::atomic<int> m_heard{0}, m_toSend{0}, m_burst{0};
};

// The test's JACK server, its output thrown away (a pipe nobody reads would stop it).
class Server {
public:
    explicit Server(const std::vector<std::string>& argv)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Server() { Stop(); }
    bool Started() const { return m_pid > 0; }
    // Stops it (SIGTERM) and waits; false when it did not end within 10 s.
    bool Stop()
    {
        if (m_pid <= 0) return true;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return false;
    }

private:
    pid_t m_pid = -1;
};

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
}

class ServerGone : public testing::Test {
protected:
    void SetUp() override
    {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        // A server of our own, by a name only this test uses; the children inherit it.
        const std::string server = "korvanel-gone-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("KORVANEL_MIDI_API", "jack", 1);
        jackd = std::make_unique<Server>(
            std::vector<std::string>{"/usr/bin/jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"});
        ASSERT_TRUE(jackd->Started());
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
    for (int i = 0; i < 100; ++i) notes = Cat({notes, Vlq(48), {0x90, 0x3C, 0x40}, Vlq(48), {0x80, 0x3C, 0x00}});
    const std::string path = dir / "long.mid";
    const Bytes file = Cat({Header(0, 1, 96), Track(Cat({notes, EndOfTrack()}))});  // 50 s
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    Child play({KORVANEL_CLI_PATH, "play", path, "--out", peer->InName()});
    ASSERT_TRUE(WaitFor([&] { return peer->Heard() >= 2; }, 10s)) << play.Stderr();
    StopServer();
    EXPECT_EQ(play.Wait(10s), 2) << "play went on to the song's end, or ended well: " << play.Stderr();
    EXPECT_NE(play.Stderr().find("The JACK server has stopped."), std::string::npos) << play.Stderr();
}

TEST_F(ServerGone, RecordSavesTheTakeSaysWhyAndExitsWithTwo)
{
    const std::string out = dir / "take.mid";
    Child record({KORVANEL_CLI_PATH, "record", out, "--in", peer->OutName()});
    ASSERT_TRUE(record.WaitForText("recording from input", 10s)) << record.Stderr();
    for (int i = 0; i < 3; ++i) {
        peer->Send();
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(200ms);
    StopServer();
    EXPECT_EQ(record.Wait(10s), 2) << record.Stderr();
    EXPECT_NE(record.Stderr().find("recording stopped: The JACK server has stopped."), std::string::npos)
        << record.Stderr();
    std::smatch saved;
    const std::string err = record.Stderr();
    ASSERT_TRUE(std::regex_search(err, saved, std::regex("([0-9]+) messages saved"))) << err;
    EXPECT_EQ(saved[1], "3") << "the take is kept";
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ServerGone, RecordSavesTheTakeWhenItsSourceClosesItsClient)
{
    const std::string out = dir / "take.mid";
    const std::string source = peer->OutName();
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
    EXPECT_NE(err.find("recording stopped: The MIDI input \"" + source + "\" has gone away."), std::string::npos) << err;
    EXPECT_NE(err.find("3 messages saved"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ServerGone, RecordSaysHowManyMessagesWereLostAndSavesTheRest)
{
    const std::string out = dir / "take.mid";
    Child record({KORVANEL_CLI_PATH, "record", out, "--in", peer->OutName(), "--seconds", "3"});
    ASSERT_TRUE(record.WaitForText("recording from input", 10s)) << record.Stderr();
    constexpr int kSent = 20000;  // far more than one cycle's buffer holds
    peer->SendBurst(kSent);
    EXPECT_EQ(record.Wait(10s), 0) << "a take with losses is still a take: " << record.Stderr();
    const std::string err = record.Stderr();
    std::smatch lost, saved;
    ASSERT_TRUE(std::regex_search(err, lost, std::regex("([0-9]+) messages were lost \\(the system was too busy\\)\\.")))
        << err;
    ASSERT_TRUE(std::regex_search(err, saved, std::regex("([0-9]+) messages saved"))) << err;
    EXPECT_GT(std::stoi(lost[1]), 0) << err;
    EXPECT_GT(std::stoi(saved[1]), 0);
    EXPECT_EQ(std::stoi(lost[1]) + std::stoi(saved[1]), kSent) << "every message is either saved or counted lost: " << err;
}
