// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's audio output: the first sound server that answers. The
// driver's thread (on JACK, our client's process thread) renders through RenderBlocks
// (synth_timed.cpp), so timed messages land on their blocks exactly as they do offline.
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

void BuiltinSynth::Impl::SetRenderRate(int64_t sampleRate)
{
    if (sampleRate == renderRate) return;
        // The one call that changes a made synth's rate in this FluidSynth (the setting is
        // read only when a synth is made); nothing renders while it runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth.get(), static_cast<float>(sampleRate));
#pragma GCC diagnostic pop
    renderRate = sampleRate;
}

void BuiltinSynth::Impl::ForgetCutOffSong()
{
    // Nothing renders now. What closed schedules still held would all sound at once on
    // the new client's first block; the notes held and the bends in force would sound on.
    {
        std::lock_guard lock(laneMutex);
        for (SynthLaneSlot* slot = lanes.load(std::memory_order_acquire); slot; slot = slot->next) {
            if (slot->state.load(std::memory_order_acquire) != SynthLaneSlot::kDraining) continue;
            slot->lane.Drop([](void*, const uint8_t*, size_t) {}, nullptr);  // its sender has gone
            slot->state.store(SynthLaneSlot::kFree, std::memory_order_release);
        }
    }
    fluid_synth_t* s = synth.get();
    fluid_synth_all_sounds_off(s, -1);
    for (int channel = 0; channel < fluid_synth_count_midi_channels(s); ++channel) {
        fluid_synth_cc(s, channel, 121, 0);  // controllers reset: the pedals up
        fluid_synth_pitch_bend(s, channel, 8192);
    }
}

// FluidSynth's own JACK driver gives no word of the server's death; our client does.
bool BuiltinSynth::Impl::StartJack(std::string& why)
{
    // The client's process thread.
    auto render = [](void* impl, float* left, float* right, int frames) {
        return static_cast<Impl*>(impl)->RenderBlocks(left, right, frames);
    };
    std::unique_ptr<SynthJackOutput> output = SynthJackOutput::Open(render, this, why);
    if (!output) return false;
    // The synth renders at the server's rate, and the clock counts at it.
    const int64_t rate = output->SampleRate() > 0 ? output->SampleRate() : synthRate;
    SetRenderRate(rate);
    SetClock(rate);
    if (!output->Activate(why)) return false;
    jack = std::move(output);
    jackNow.store(jack.get(), std::memory_order_release);
    return true;
}

std::string BuiltinSynth::AudioLost() const
{
    return m_impl->JackGone() ? "The JACK server has stopped." : std::string();
}

bool BuiltinSynth::StartAudio(std::string& error, bool jackServerRunning)
{
    if (m_impl->driver || (m_impl->jack && !m_impl->jack->Gone())) return true;
    // A client whose server went away renders nothing more; a new one takes its place,
    // and the song that was cut off leaves nothing behind in it.
    if (m_impl->jack) {
        m_impl->goneJack.push_back(std::move(m_impl->jack));
        m_impl->ForgetCutOffSong();
    }
    fluid_settings_t* settings = m_impl->settings.get();
    std::string tried;
    for (const char* name : {"pipewire", "pulseaudio", "jack", "alsa"}) {
        const bool jack = std::strcmp(name, "jack") == 0;
        if (!jack && !DriverBuiltIn(settings, name)) continue;
        // A JACK server is asked only when one is known to run.
        if (jack && !jackServerRunning) {
            tried += std::string(tried.empty() ? "" : ", ") + "jack (no server running)";
            continue;
        }
        // Without a sound card ALSA only fills standard error with complaints.
        if (std::strcmp(name, "alsa") == 0 && access("/dev/snd", F_OK) != 0) {
            tried += std::string(tried.empty() ? "" : ", ") + "alsa (no sound card)";
            continue;
        }
        synthlog::Clear();
        if (jack) {
            std::string why;
            if (m_impl->StartJack(why)) return true;
            tried += std::string(tried.empty() ? "" : ", ") + name + " (" + why + ")";
            continue;
        }
        fluid_settings_setstr(settings, "audio.driver", name);
        m_impl->SetRenderRate(m_impl->synthRate);
        m_impl->SetClock(m_impl->synthRate);
        // The driver's thread; the buffers come zeroed, and effects are mixed into the
        // two outputs as by FluidSynth's own rendering.
        auto render = [](void* data, int len, int, float*[], int nout, float* out[]) {
            if (nout < 2) return FLUID_FAILED;
            return static_cast<Impl*>(data)->RenderBlocks(out[0], out[1], len) ? FLUID_OK : FLUID_FAILED;
        };
        m_impl->driver.reset(new_fluid_audio_driver2(settings, render, m_impl.get()));
        if (m_impl->driver) return true;
        std::string why = synthlog::Last();
        tried += std::string(tried.empty() ? "" : ", ") + name + (why.empty() ? "" : " (" + why + ")");
    }
    error = "The built-in synthesizer found no audio output: no sound server answered (tried " + tried +
            "). Start PipeWire, PulseAudio or JACK, or choose a MIDI output port in the MIDI settings.";
    return false;
}

}  // namespace korvanel
