// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's audio output: the first sound server that answers.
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
        m_impl->driver.reset(new_fluid_audio_driver(settings, m_impl->synth.get()));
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
