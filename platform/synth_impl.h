// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside the built-in synthesizer: the FluidSynth objects (synth.cpp, synth_audio.cpp).
#include <fluidsynth.h>

#include <memory>

#include "platform/synth.h"

namespace korvanel {

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
    void operator()(fluid_audio_driver_t* p) const { delete_fluid_audio_driver(p); }
};

// Members in teardown order reversed: the driver stops before the synth goes, the
// synth before its settings.
struct BuiltinSynth::Impl {
    std::unique_ptr<fluid_settings_t, FluidDeleter> settings;
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth;
    std::unique_ptr<fluid_audio_driver_t, FluidDeleter> driver;
};

}  // namespace korvanel
