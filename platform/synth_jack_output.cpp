// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's JACK client (see synth_jack_output.h for the threads).
#include "platform/synth_jack_output.h"

#include <algorithm>

namespace korvanel {
namespace {

constexpr const char* kClientName = "Korvanel synth";

}  // namespace

std::unique_ptr<SynthJackOutput> SynthJackOutput::Open(Render render, void* user, std::string& error)
{
    auto output = std::unique_ptr<SynthJackOutput>(new SynthJackOutput());
    jack_status_t status{};
    output->m_client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!output->m_client) {
        error = "no JACK server answered";
        return nullptr;
    }
    output->m_render = render;
    output->m_user = user;
    output->m_rate = jack_get_sample_rate(output->m_client);
    output->m_left = jack_port_register(output->m_client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    output->m_right = jack_port_register(output->m_client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!output->m_left || !output->m_right) {
        error = "JACK refused to make the ports left and right";
        return nullptr;  // never active: the destructor closes it
    }
    jack_set_process_callback(output->m_client, &SynthJackOutput::Process, output.get());
    jack_on_info_shutdown(output->m_client, &SynthJackOutput::Shutdown, output.get());
    return output;
}

bool SynthJackOutput::Activate(std::string& error)
{
    if (jack_activate(m_client) != 0) {
        error = "JACK refused to start the client";
        return false;
    }
    m_active = true;
    ConnectToPlayback();
    return true;
}

SynthJackOutput::~SynthJackOutput()
{
    if (!m_client) return;
    if (Gone()) return;  // only a client whose server lives is closed
    if (m_active) jack_deactivate(m_client);
    jack_client_close(m_client);
}

void SynthJackOutput::ConnectToPlayback()
{
    // As a player does by default: the first two playback ports of the sound card.
    const char** ports =
        jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (!ports) return;
    if (ports[0]) {
        jack_connect(m_client, jack_port_name(m_left), ports[0]);
        jack_connect(m_client, jack_port_name(m_right), ports[1] ? ports[1] : ports[0]);
    }
    jack_free(ports);
}

// JACK's process thread: no allocation, no lock of ours, no wait.
int SynthJackOutput::Process(jack_nframes_t frames, void* arg)
{
    auto* self = static_cast<SynthJackOutput*>(arg);
    if (self->Gone()) return 0;  // a server going away may hand out no buffers
    auto* left = static_cast<float*>(jack_port_get_buffer(self->m_left, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->m_right, frames));
    if (!left || !right) return 0;
    if (!self->m_render(self->m_user, left, right, static_cast<int>(frames))) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    return 0;
}

void SynthJackOutput::Shutdown(jack_status_t, const char*, void* arg)
{
    // JACK's own thread, after the server went: a flag only.
    static_cast<SynthJackOutput*>(arg)->m_gone.store(true, std::memory_order_release);
}

}  // namespace korvanel
