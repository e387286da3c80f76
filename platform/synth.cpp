// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer: SoundFont loading, messages.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/synth_impl.h"
#include "platform/synth_log.h"

namespace korvanel {

// Builds the synthesizer and turns raw MIDI bytes into FluidSynth calls. Create fills an Impl step
// by step and wraps it only when the SoundFont has loaded; an earlier return frees what was made
// so far. Send passes its bytes straight to ApplyMessage, which keeps no state between calls, so
// each call needs a whole message with its status byte.
BuiltinSynth::BuiltinSynth(std::unique_ptr<Impl> impl) : m_impl(std::move(impl))
{}

BuiltinSynth::~BuiltinSynth()
{
    // Whatever renders stops before the synth it renders from, and the synth goes before its
    // settings. Left to member order alone, the clients in goneJack would be freed before the
    // synth.
    if (m_impl) {
        m_impl->jack.reset();
        m_impl->driver.reset();
        m_impl->synth.reset();
        m_impl->settings.reset();
    }
}

std::unique_ptr<BuiltinSynth> BuiltinSynth::Create(std::string& error, const std::string& soundFont, int sampleRate)
{
    synthlog::Install();
    synthlog::Clear();
    if (access(soundFont.c_str(), R_OK) != 0) {
        // Copied at once, because building the strings below may change errno.
        const int reason = errno;
        if (reason == ENOENT)
            error = "The built-in synthesizer's SoundFont " + soundFont + " is missing" +
                    (soundFont == kSoundFontPath ? " (install the package timgm6mb-soundfont)." : ".");
        else
            error =
                "The built-in synthesizer's SoundFont " + soundFont + " cannot be read: " + std::strerror(reason) + ".";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->settings.reset(new_fluid_settings());
    if (!impl->settings) {
        error = "The built-in synthesizer could not be set up (out of memory).";
        return nullptr;
    }
    fluid_settings_t* s = impl->settings.get();
    fluid_settings_setnum(s, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    impl->synth.reset(new_fluid_synth(s));
    if (!impl->synth) {
        error = "The built-in synthesizer could not be started: " + synthlog::Last();
        return nullptr;
    }
    int loaded = FLUID_FAILED;
    {
        const synthlog::GlibMessagesHeld held;
        // The final 1 makes the channels take their presets from the font just loaded.
        loaded = fluid_synth_sfload(impl->synth.get(), soundFont.c_str(), 1);
    }
    if (loaded == FLUID_FAILED) {
        error = "The built-in synthesizer could not load the SoundFont " + soundFont + ": " + synthlog::Last();
        return nullptr;
    }
    impl->block = fluid_synth_get_internal_bufsize(impl->synth.get());
    impl->synthRate = sampleRate;
    impl->renderRate = sampleRate;
    // The clock needs its rate before anyone can ask for the time; StartAudio sets it again before
    // an output renders.
    impl->SetClock(sampleRate);
    return std::unique_ptr<BuiltinSynth>(new BuiltinSynth(std::move(impl)));
}

void ApplyMessage(fluid_synth_t* synth, const uint8_t* data, size_t size)
{
    if (size == 0) return;
    const uint8_t status = data[0];
    if (status == 0xF0) {
        // FluidSynth takes the bytes between F0 and F7.
        size_t length = size - 1;
        // F0 7E 7F 09 01 F7 has size 6: length starts at 5 and drops to 4 without the F7. A bare
        // F0 F7 sends nothing.
        if (length > 0 && data[size - 1] == 0xF7) --length;
        if (length > 0)
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(data + 1), static_cast<int>(length), nullptr,
                              nullptr, nullptr, 0);
        return;
    }
    // Must come before the range check below, which would drop FF.
    if (status == 0xFF) {
        fluid_synth_system_reset(synth);
        return;
    }
    if (status < 0x80 || status >= 0xF0) return;  // other system messages mean nothing to a synth
    const int channel = status & 0x0F;
    // A missing data byte counts as 0, so 90 3C without a velocity ends note 60.
    const int d1 = size > 1 ? data[1] & 0x7F : 0;
    const int d2 = size > 2 ? data[2] & 0x7F : 0;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, d1); break;
    case 0x90:
        // In MIDI a note-on with velocity 0 is a note-off.
        if (d2 == 0)
            fluid_synth_noteoff(synth, channel, d1);
        else
            fluid_synth_noteon(synth, channel, d1, d2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth, channel, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, d1); break;
    // The low seven bits come first: E0 00 40 gives 0 | (64 << 7) = 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7)); break;
    default: break;
    }
}

void BuiltinSynth::Send(const uint8_t* data, size_t size)
{
    ApplyMessage(m_impl->synth.get(), data, size);
}

}  // namespace korvanel
