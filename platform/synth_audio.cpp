// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's audio output: the first sound server that answers. The
// driver's thread renders through RenderBlocks (synth_timed.cpp), so timed messages
// land on their blocks exactly as they do offline.
#include <jack/jack.h>
#include <unistd.h>

#include <cstring>

#include "platform/synth_impl.h"
#include "platform/synth_log.h"

namespace korvanel {
namespace {

// Whether this FluidSynth build knows the audio driver at all.
bool DriverBuiltIn(fluid_settings_t* settings, const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    fluid_settings_foreach_option(settings, "audio.driver", &search, [](void* data, const char*, const char* option) {
        auto* s = static_cast<Search*>(data);
        if (std::strcmp(s->name, option) == 0) s->found = true;
    });
    return search.found;
}

// FluidSynth's JACK driver moves the synth to the server's sample rate; the clock has
// to count at that rate too. 0 when no server answers.
int64_t JackSampleRate()
{
    jack_client_t* client = jack_client_open("Korvanel synth rate", JackNoStartServer, nullptr);
    if (!client) return 0;
    const int64_t rate = jack_get_sample_rate(client);
    jack_client_close(client);
    return rate;
}

}  // namespace

bool BuiltinSynth::StartAudio(std::string& error, bool jackServerRunning)
{
    if (m_impl->driver) return true;
    fluid_settings_t* settings = m_impl->settings.get();
    std::string tried;
    for (const char* name : {"pipewire", "pulseaudio", "jack", "alsa"}) {
        if (!DriverBuiltIn(settings, name)) continue;
        // FluidSynth's JACK driver may start a server of its own when none runs.
        if (std::strcmp(name, "jack") == 0 && !jackServerRunning) {
            tried += std::string(tried.empty() ? "" : ", ") + "jack (no server running)";
            continue;
        }
        // Without a sound card ALSA only fills standard error with complaints.
        if (std::strcmp(name, "alsa") == 0 && access("/dev/snd", F_OK) != 0) {
            tried += std::string(tried.empty() ? "" : ", ") + "alsa (no sound card)";
            continue;
        }
        synthlog::Clear();
        fluid_settings_setstr(settings, "audio.driver", name);
        const int64_t jackRate = std::strcmp(name, "jack") == 0 ? JackSampleRate() : 0;
        m_impl->SetClock(jackRate > 0 ? jackRate : m_impl->synthRate);
        // The driver's thread; the buffers come zeroed, and effects are mixed into the
        // two outputs as by FluidSynth's own rendering.
        auto render = [](void* data, int len, int, float*[], int nout, float* out[]) {
            if (nout < 2) return FLUID_FAILED;
            return static_cast<Impl*>(data)->RenderBlocks(out[0], out[1], len) ? FLUID_OK : FLUID_FAILED;
        };
        m_impl->driver.reset(new_fluid_audio_driver2(settings, render, m_impl.get()));
        if (m_impl->driver) {
            m_driverName = name;
            return true;
        }
        std::string why = synthlog::Last();
        tried += std::string(tried.empty() ? "" : ", ") + name + (why.empty() ? "" : " (" + why + ")");
    }
    error = "The built-in synthesizer found no audio output: no sound server answered (tried " + tried +
            "). Start PipeWire, PulseAudio or JACK, or choose a MIDI output port in the MIDI settings.";
    return false;
}

}  // namespace korvanel
