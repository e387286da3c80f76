// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test peer on the JACK server that works in frames: a client "NAME" whose input
// notes every note-on with the absolute frame it came at (a synthesizer hearing the
// click), and a client "NAME-kbd" whose output plays notes at frames counted from the
// first note-on heard (a keyboard played on the beat), as two programs would. Frames
// are the server's own, and the notes are handed over before the click starts, so what
// the test compares does not depend on when its threads run.
//
// Threads: the process callbacks run on JACK's thread; they read what the test thread
// handed over before publishing its count (release/acquire), and never allocate or lock.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace korvanel::test {

struct FrameEvent {
    uint32_t frame;
    std::array<uint8_t, 3> bytes;
};

class FramePeer {
public:
    explicit FramePeer(const std::string& name) : m_name(name)
    {
        m_client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        m_keyboard = jack_client_open((name + "-kbd").c_str(), JackNoStartServer, nullptr);
        if (!m_client || !m_keyboard) return;
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_keyboard, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &FramePeer::ProcessIn, this);
        jack_set_process_callback(m_keyboard, &FramePeer::ProcessOut, this);
        m_ok = m_in && m_out && jack_activate(m_client) == 0 && jack_activate(m_keyboard) == 0;
    }
    ~FramePeer()
    {
        if (m_keyboard) jack_client_close(m_keyboard);
        if (m_client) jack_client_close(m_client);
    }
    FramePeer(const FramePeer&) = delete;
    FramePeer& operator=(const FramePeer&) = delete;

    bool Ok() const { return m_ok; }
    uint32_t Rate() const { return jack_get_sample_rate(m_client); }
    // Port names as the device lists show them.
    std::string InPortName() const { return m_name + ":in"; }
    std::string OutPortName() const { return m_name + "-kbd:out"; }

    // The note-ons heard so far, in arrival order.
    std::vector<FrameEvent> Heard() const
    {
        const size_t n = m_heardCount.load(std::memory_order_acquire);
        return {m_heard.begin(), m_heard.begin() + long(n)};
    }
    // Plays events (frames ascending, counted from the frame of the first note-on heard,
    // the first a cycle or more after it) at their frames. Once, before the first note-on
    // comes.
    void PlayAfterFirstHeard(const std::vector<FrameEvent>& events)
    {
        const size_t n = std::min(events.size(), m_toPlay.size());
        for (size_t i = 0; i < n; ++i) m_toPlay[i] = events[i];
        m_toPlayCount.store(n, std::memory_order_release);
    }
    // The three-byte messages heard on channels other than the click's (10): what a
    // through passed back of the notes played.
    size_t Echoed() const { return m_echoed.load(std::memory_order_relaxed); }
    // Events played whose frame had already passed (sent at a cycle's start instead).
    size_t Late() const { return m_late.load(); }
    size_t Played() const { return m_played.load(); }

private:
    static int ProcessIn(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<FramePeer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(self->m_client);
        void* buffer = jack_port_get_buffer(self->m_in, frames);
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) || e.size != 3) continue;
            if ((e.buffer[0] & 0x0F) != 9) self->m_echoed.fetch_add(1, std::memory_order_relaxed);
            if ((e.buffer[0] & 0xF0) != 0x90 || !e.buffer[2]) continue;
            const size_t k = self->m_heardCount.load(std::memory_order_relaxed);
            if (k >= self->m_heard.size()) continue;
            self->m_heard[k] = {start + e.time, {e.buffer[0], e.buffer[1], e.buffer[2]}};
            if (k == 0) self->m_origin.store(start + e.time, std::memory_order_relaxed);
            self->m_heardCount.store(k + 1, std::memory_order_release);
        }
        return 0;
    }

    static int ProcessOut(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<FramePeer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(self->m_keyboard);
        void* buffer = jack_port_get_buffer(self->m_out, frames);
        jack_midi_clear_buffer(buffer);
        // Nothing to play before the first note-on: the frames count from it.
        if (self->m_heardCount.load(std::memory_order_acquire) == 0) return 0;
        const uint32_t origin = self->m_origin.load(std::memory_order_relaxed);
        const size_t count = self->m_toPlayCount.load(std::memory_order_acquire);
        size_t next = self->m_played.load(std::memory_order_relaxed);
        for (; next < count; ++next) {
            const FrameEvent& e = self->m_toPlay[next];
            const int32_t ahead = int32_t(origin + e.frame - start);
            if (ahead >= int32_t(frames)) break;  // a later cycle's
            if (ahead < 0) self->m_late.fetch_add(1);
            jack_midi_data_t* d = jack_midi_event_reserve(buffer, jack_nframes_t(ahead < 0 ? 0 : ahead), 3);
            if (!d) break;
            d[0] = e.bytes[0];
            d[1] = e.bytes[1];
            d[2] = e.bytes[2];
        }
        self->m_played.store(next, std::memory_order_release);
        return 0;
    }

    std::string m_name;
    jack_client_t* m_client = nullptr;
    jack_client_t* m_keyboard = nullptr;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_out = nullptr;
    bool m_ok = false;
    std::array<FrameEvent, 4096> m_heard{};
    std::atomic<size_t> m_heardCount{0};
    std::atomic<uint32_t> m_origin{0};  // the first note-on's frame, published by m_heardCount
    std::array<FrameEvent, 256> m_toPlay{};
    std::atomic<size_t> m_toPlayCount{0};
    std::atomic<size_t> m_played{0};
    std::atomic<size_t> m_late{0};
    std::atomic<size_t> m_echoed{0};
};

}  // namespace korvanel::test
