// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyboard and a synthesizer on the JACK server for the recording tests: a client
// "NAME-phrase" whose output plays a phrase handed over whole, each message at its frame
// counted from the cycle that first sees it, and a JackPeer "NAME" whose input collects
// what the program passes on. The frames are the server's, so a loaded test thread
// cannot make a message late; the frames actually written are kept, for the test to
// compare what was recorded with what was sent.
//
// Threads: Start and Finish on the test thread; the process callback on JACK's thread
// reads what Start handed over after m_armed (release/acquire), gives it back by
// clearing m_armed, and never allocates or locks.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/jack_peer.h"

namespace korvanel::test {

struct Note {
    int atMs;
    std::vector<uint8_t> sent;
    std::vector<uint8_t> stored;  // what the song (and the through output) gets
};

class PhrasePeer {
public:
    explicit PhrasePeer(const std::string& name) : m_through(name), m_outName(name + "-phrase:out")
    {
        m_client = jack_client_open((name + "-phrase").c_str(), JackNoStartServer, nullptr);
        if (!m_client) return;
        m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &PhrasePeer::Process, this);
        m_ok = m_out && jack_activate(m_client) == 0;
    }
    ~PhrasePeer()
    {
        if (m_client) jack_client_close(m_client);
    }
    PhrasePeer(const PhrasePeer&) = delete;
    PhrasePeer& operator=(const PhrasePeer&) = delete;

    bool Ok() const { return m_ok && m_through.Ok(); }
    std::string Error() const { return m_ok ? m_through.Error() : "the phrase client did not start"; }
    // Port names as the device lists show them: the program reads OutPortName and passes
    // on to InPortName.
    const std::string& OutPortName() const { return m_outName; }
    const std::string& InPortName() const { return m_through.InPortName(); }
    bool OnlyProgramConnected(const std::string& port) const { return m_through.OnlyProgramConnected(port); }
    std::vector<PeerMessage> Heard() { return m_through.Heard(); }

    // Hands phrase (times ascending) over to be played from the next cycle on; returns at
    // once. One phrase at a time: the last one has Finished.
    void Start(const std::vector<Note>& phrase)
    {
        if (m_armed.load(std::memory_order_acquire) || phrase.size() > m_messages.size()) {
            ADD_FAILURE() << "a phrase is still playing, or this one is too long";
            return;
        }
        const double perMs = double(jack_get_sample_rate(m_client)) / 1000.0;
        for (size_t i = 0; i < phrase.size(); ++i) {
            Message& m = m_messages[i];
            m.frame = uint32_t(std::lround(phrase[i].atMs * perMs));
            m.size = std::min(phrase[i].sent.size(), m.bytes.size());
            std::copy_n(phrase[i].sent.begin(), m.size, m.bytes.begin());
        }
        m_phrase = phrase;
        m_count = phrase.size();
        m_armed.store(true, std::memory_order_release);
    }

    // Waits until the phrase started has been written whole; returns it as played: each
    // message at the time, in ms from the start frame, of the frame it was written at.
    std::vector<Note> Finish()
    {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(m_phrase.empty() ? 0 : m_phrase.back().atMs) +
                              std::chrono::seconds(10);
        while (m_armed.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (m_armed.load(std::memory_order_acquire)) {
            ADD_FAILURE() << "the phrase client did not play the phrase out (is the server running?)";
            return m_phrase;
        }
        const double msPerFrame = 1000.0 / double(jack_get_sample_rate(m_client));
        std::vector<Note> played = m_phrase;
        for (size_t i = 0; i < played.size(); ++i)
            played[i].atMs = int(std::lround(double(m_messages[i].written) * msPerFrame));
        return played;
    }

private:
    struct Message {
        uint32_t frame = 0;    // from the start frame, as meant
        uint32_t written = 0;  // from the start frame, as written (later only after an xrun)
        size_t size = 0;
        std::array<uint8_t, 3> bytes{};
    };

    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<PhrasePeer*>(arg);
        void* buffer = jack_port_get_buffer(self->m_out, frames);
        jack_midi_clear_buffer(buffer);
        if (!self->m_armed.load(std::memory_order_acquire)) return 0;
        const jack_nframes_t cycle = jack_last_frame_time(self->m_client);
        if (!self->m_playing) {
            self->m_playing = true;
            self->m_start = cycle;
            self->m_next = 0;
        }
        for (; self->m_next < self->m_count; ++self->m_next) {
            Message& m = self->m_messages[self->m_next];
            const int32_t ahead = int32_t(self->m_start + m.frame - cycle);
            if (ahead >= int32_t(frames)) break;  // a later cycle's
            const jack_nframes_t at = ahead < 0 ? 0 : jack_nframes_t(ahead);
            jack_midi_data_t* d = jack_midi_event_reserve(buffer, at, m.size);
            if (!d) break;
            std::copy_n(m.bytes.begin(), m.size, d);
            m.written = cycle + at - self->m_start;
        }
        if (self->m_next == self->m_count) {
            self->m_playing = false;
            self->m_armed.store(false, std::memory_order_release);
        }
        return 0;
    }

    JackPeer m_through;
    std::string m_outName;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_out = nullptr;
    bool m_ok = false;
    std::vector<Note> m_phrase;  // test thread only
    // Written by Start, read by Process while m_armed is set.
    std::array<Message, 256> m_messages{};
    size_t m_count = 0;
    std::atomic<bool> m_armed{false};
    // Process's own.
    bool m_playing = false;
    jack_nframes_t m_start = 0;
    size_t m_next = 0;
};

// Plays the phrase and waits until it has been written whole; returns it as played.
inline std::vector<Note> PlayPhrase(PhrasePeer& peer, const std::vector<Note>& phrase)
{
    peer.Start(phrase);
    return peer.Finish();
}

}  // namespace korvanel::test
