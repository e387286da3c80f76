// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in synthesizer's JACK client, "Korvanel synth", with its audio outputs
// "left" and "right" connected to the server's playback ports: each cycle renders
// through the render function into them.
//
// Threads: the render function runs on JACK's process thread. The server's death is
// noted by an atomic flag only (JACK's own thread, where no JACK call is valid); the
// client of a server that died is never closed (libjack may hang closing it), and its
// owner keeps it as long as what it renders, since its threads may have stopped anywhere.
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>

namespace korvanel {

class SynthJackOutput {
public:
    // Fills left and right with frames of sound; false leaves silence.
    using Render = bool (*)(void* user, float* left, float* right, int frames);

    // Opens the client without starting a server; nullptr with the reason in plain words.
    // The render function is called from activation on.
    static std::unique_ptr<SynthJackOutput> Open(Render render, void* user, std::string& error);
    ~SynthJackOutput();
    SynthJackOutput(const SynthJackOutput&) = delete;
    SynthJackOutput& operator=(const SynthJackOutput&) = delete;

    int64_t SampleRate() const { return m_rate; }
    // Whether the server shut down or died under it (nothing renders any more).
    bool Gone() const { return m_gone.load(std::memory_order_acquire); }
    // Starts the cycles; false with the reason when JACK refuses.
    bool Activate(std::string& error);

private:
    SynthJackOutput() = default;
    static int Process(jack_nframes_t frames, void* arg);
    static void Shutdown(jack_status_t, const char*, void* arg);
    void ConnectToPlayback();

    jack_client_t* m_client = nullptr;
    jack_port_t* m_left = nullptr;
    jack_port_t* m_right = nullptr;
    Render m_render = nullptr;
    void* m_user = nullptr;
    int64_t m_rate = 0;
    bool m_active = false;
    std::atomic<bool> m_gone{false};
};

}  // namespace korvanel
