// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in synthesizer (output device 0): FluidSynth with a small General MIDI
// SoundFont from Debian. It renders offline into buffers (no audio device needed) or
// plays through the machine's sound server once StartAudio has found one.
//
// Error policy: Create and StartAudio return nullptr/false with the reason in plain
// words in `error`; Send never fails. FluidSynth's own log goes into that reason, not to
// standard error. All calls may come from any thread (FluidSynth locks its own API).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvanel {

// Named directly: installing a larger SoundFont repoints Debian's default-GM.sf2 link.
inline constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr int kSynthSampleRate = 48000;

class BuiltinSynth {
public:
    static std::unique_ptr<BuiltinSynth> Create(std::string& error, const std::string& soundFont = kSoundFontPath,
                                                int sampleRate = kSynthSampleRate);
    ~BuiltinSynth();
    BuiltinSynth(const BuiltinSynth&) = delete;
    BuiltinSynth& operator=(const BuiltinSynth&) = delete;

    // One short message (1 to 3 bytes) or a system exclusive message (F0 ... F7).
    void Send(const uint8_t* data, size_t size);

    // Renders frames of stereo sound (offline use; not while audio output runs).
    bool Render(float* left, float* right, int frames);

    // Opens the first audio output that answers: PipeWire, PulseAudio, JACK (only when
    // the caller has seen a server running: FluidSynth would start one), ALSA.
    bool StartAudio(std::string& error, bool jackServerRunning);
    // The audio driver in use ("jack", ...), empty before StartAudio succeeded.
    const std::string& AudioDriver() const { return m_driverName; }

private:
    struct Impl;
    explicit BuiltinSynth(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
    std::string m_driverName;
};

}  // namespace korvanel
