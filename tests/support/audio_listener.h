// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JACK audio input for tests that keeps the loudest sample heard since it was last
// cleared. A listener whose server is to go away under it is never closed (closeAtEnd
// false): keep it until its server has gone, or the test ends.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace korvanel::test {

class AudioListener {
public:
    explicit AudioListener(const std::string& name, bool closeAtEnd = true) : m_name(name), m_closeAtEnd(closeAtEnd)
    {
        m_client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!m_client) return;
        m_port = jack_port_register(m_client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!m_port) return;
        jack_set_process_callback(m_client, &AudioListener::Process, this);
        jack_activate(m_client);
    }
    ~AudioListener()
    {
        if (!m_client || !m_closeAtEnd) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    bool Ok() const { return m_client && m_port; }
    bool PortExists(const std::string& port) const { return jack_port_by_name(m_client, port.c_str()) != nullptr; }
    bool Connect(const std::string& source)
    {
        return jack_connect(m_client, source.c_str(), (m_name + ":audio").c_str()) == 0;
    }
    float Loudest() const { return m_loudest.load(); }
    void Clear() { m_loudest.store(0); }
    bool WaitForSound(float level, std::chrono::milliseconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (Loudest() < level && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Loudest() >= level;
    }

private:
    static int Process(jack_nframes_t frames, void* arg)  // JACK's process thread
    {
        auto* self = static_cast<AudioListener*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_port, frames));
        if (!in) return 0;
        float loudest = self->m_loudest.load();
        for (jack_nframes_t i = 0; i < frames; ++i) loudest = std::max(loudest, std::fabs(in[i]));
        self->m_loudest.store(loudest);
        return 0;
    }
    std::string m_name;
    bool m_closeAtEnd;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    std::atomic<float> m_loudest{0};
};

}  // namespace korvanel::test
