// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside the built-in synthesizer: the FluidSynth objects, the sample clock and the
// senders' timed queues (synth.cpp, synth_audio.cpp, synth_timed.cpp).
#include <fluidsynth.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/synth.h"
#include "platform/synth_jack_output.h"
#include "platform/synth_lane.h"

namespace korvanel {

struct FluidDeleter {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
    void operator()(fluid_audio_driver_t* p) const { delete_fluid_audio_driver(p); }
};

// A timed queue and whose it is. Free: nobody's; Open: a schedule's; Draining: its
// schedule has gone and what it queued still plays (the render thread frees it when empty).
struct SynthLaneSlot {
    enum State { kFree, kOpen, kDraining };
    synth::TimedLane lane;
    std::atomic<int> state{kFree};
    SynthLaneSlot* next = nullptr;  // fixed before the slot is published
};

// Applies one message to the synth (any thread, the render thread included).
void ApplyMessage(fluid_synth_t* synth, const uint8_t* data, size_t size);

// Members in teardown order reversed: the driver stops before the synth goes, the
// synth before its settings (~BuiltinSynth), and the queues outlive both.
struct BuiltinSynth::Impl {
    std::vector<std::unique_ptr<SynthLaneSlot>> laneStore;  // under laneMutex
    std::mutex laneMutex;
    // The slots, newest first: senders add under laneMutex, never remove; the render
    // thread walks the list without a lock.
    std::atomic<SynthLaneSlot*> lanes{nullptr};

    // The sample clock. The base and the rate change only while nothing renders
    // (Create, StartAudio); `rendered` is written by the render thread alone.
    int64_t clockBaseUs = 0;
    int64_t clockBaseFrames = 0;
    int64_t rate = kSynthSampleRate;
    int64_t synthRate = kSynthSampleRate;   // the rate it was made with
    int64_t renderRate = kSynthSampleRate;  // the rate it renders at now
    int block = 64;                         // FluidSynth's internal block
    std::atomic<int64_t> rendered{0};

    std::unique_ptr<fluid_settings_t, FluidDeleter> settings;
    std::unique_ptr<fluid_synth_t, FluidDeleter> synth;
    std::unique_ptr<fluid_audio_driver_t, FluidDeleter> driver;
    // Clients whose server went away: kept (never closed) as long as the synth they
    // rendered, and freed after ~BuiltinSynth has let it go.
    std::vector<std::unique_ptr<SynthJackOutput>> goneJack;  // under the caller of StartAudio
    std::unique_ptr<SynthJackOutput> jack;                   // on JACK, our own client instead of a driver
    // The same for senders on any thread: a client once set is freed only with the synth
    // (a gone one is kept), so a sender may read one that a new client has just replaced.
    std::atomic<SynthJackOutput*> jackNow{nullptr};
    bool JackGone() const
    {
        const SynthJackOutput* output = jackNow.load(std::memory_order_acquire);
        return output && output->Gone();
    }

    int64_t ClockAt(int64_t frames) const { return clockBaseUs + (frames - clockBaseFrames) * 1'000'000 / rate; }
    // Restarts the clock's count at the monotonic clock's now (never behind itself), at
    // a sample rate (before rendering starts).
    void SetClock(int64_t sampleRate);
    // After its JACK server died under a song: drops what closed schedules still hold and
    // leaves every channel neutral (while nothing renders).
    void ForgetCutOffSong();
    // Makes the synth render at sampleRate (while nothing renders).
    void SetRenderRate(int64_t sampleRate);
    // Opens and starts the JACK client; false with the reason.
    bool StartJack(std::string& why);
    // The render thread: frames of sound, block by block, each block's timed messages first.
    bool RenderBlocks(float* left, float* right, int frames);
};

}  // namespace korvanel
