// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JACK server of a test's own (the dummy back end), which the test may stop and start
// again under the same name, and a plain libjack client to play and listen with.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_listener.h"

namespace korvanel::test {

using namespace std::chrono_literals;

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
            // A test that crashes takes its server with it: JACK has room for few.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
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

inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// The dummy server's command line, as the test run starts its own.
inline std::vector<std::string> DummyServerArgs()
{
    return {"/usr/bin/jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"};
}

}  // namespace korvanel::test
