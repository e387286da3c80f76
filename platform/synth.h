// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in synthesizer (output device 0): FluidSynth with a small General MIDI
// SoundFont from Debian. It renders offline into buffers (no audio device needed) or
// plays through the machine's sound server once StartAudio has found one.
//
// It renders in FluidSynth's blocks of 64 frames, one call per block, and applies the
// timed messages of each block (SynthSchedule, synth_schedule.h) just before it, so a
// message sounds from the block boundary nearest to its time, on the synth's own sample
// clock (ClockUs), through an audio driver and offline alike.
//
// Error policy: Create and StartAudio return nullptr/false with the reason in plain
// words in `error`; Send never fails. FluidSynth's own log goes into that reason, not to
// standard error. All calls may come from any thread (FluidSynth locks its own API),
// except that Render and StartAudio are the caller's to keep apart.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvanel {

// Named directly: installing a larger SoundFont repoints Debian's default-GM.sf2 link.
inline constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr int kSynthSampleRate = 48000;
// How far ahead of their time timed messages should be handed over: a sender's wake-up
// late on a loaded machine, plus the period an audio driver renders at once.
inline constexpr int64_t kSynthLeadUs = 300'000;

class SynthSchedule;

class BuiltinSynth {
public:
    static std::unique_ptr<BuiltinSynth> Create(std::string& error, const std::string& soundFont = kSoundFontPath,
                                                int sampleRate = kSynthSampleRate);
    ~BuiltinSynth();
    BuiltinSynth(const BuiltinSynth&) = delete;
    BuiltinSynth& operator=(const BuiltinSynth&) = delete;

    // One short message (1 to 3 bytes) or a system exclusive message (F0 ... F7), at
    // once: it sounds from the next block rendered.
    void Send(const uint8_t* data, size_t size);

    // The synth's sample clock: the frames rendered so far, in microseconds. Never goes
    // back; stands still while nothing renders (but see AudioLost). Its origin is the monotonic clock's
    // reading when rendering was set up (Create, then StartAudio), so a sender that still
    // times on the monotonic clock stays within the audio clock's drift of it.
    int64_t ClockUs() const;

    // A sender's own timed messages; nullptr only when memory ran out.
    std::unique_ptr<SynthSchedule> OpenSchedule();

    // Renders frames of stereo sound (offline use; not while audio output runs),
    // applying the timed messages due in each block first.
    bool Render(float* left, float* right, int frames);

    // Opens the first audio output that answers: PipeWire, PulseAudio, JACK (only when
    // the caller has seen a server running; through a client of our own, "Korvanel
    // synth"), ALSA. Once AudioLost, the next call opens one anew.
    bool StartAudio(std::string& error, bool jackServerRunning);
    // Why the audio output stopped for good (the JACK server went away), or empty. The
    // clock then runs on the monotonic clock, so a sender waiting on it is not stuck.
    std::string AudioLost() const;

private:
    friend class SynthSchedule;
    struct Impl;
    explicit BuiltinSynth(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvanel
