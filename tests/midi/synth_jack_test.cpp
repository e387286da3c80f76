// SPDX-License-Identifier: GPL-3.0-or-later
// Output device 0 on the JACK server of ./run-tests: its clock is the synth's sample
// clock, timed notes sound through the audio driver, and what a drop removed never does.
// On the real clock: order and completeness only (where onsets land is measured offline
// and in bench/midi/synth_onset_bench.py).
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/midi.h"

using namespace std::chrono_literals;

namespace {

// An audio input that keeps the loudest sample heard since it was last cleared.
class Listener {
public:
    Listener() : m_name("kvsynth-" + std::to_string(getpid()))
    {
        m_client = jack_client_open(m_name.c_str(), JackNoStartServer, nullptr);
        if (!m_client) return;
        m_port = jack_port_register(m_client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &Listener::Process, this);
        jack_activate(m_client);
    }
    ~Listener()
    {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    bool Ok() const { return m_client && m_port; }
    bool Connect(const std::string& source)
    {
        return jack_connect(m_client, source.c_str(), (m_name + ":audio").c_str()) == 0;
    }
    float Loudest() const { return m_loudest.load(); }
    void Clear() { m_loudest.store(0); }
    bool WaitForSound(float level, std::chrono::milliseconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (Loudest() < level && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        return Loudest() >= level;
    }

private:
    static int Process(jack_nframes_t frames, void* arg)  // JACK's process thread
    {
        auto* self = static_cast<Listener*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_port, frames));
        float loudest = self->m_loudest.load();
        for (jack_nframes_t i = 0; i < frames; ++i) loudest = std::max(loudest, std::fabs(in[i]));
        self->m_loudest.store(loudest);
        return 0;
    }
    std::string m_name;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    std::atomic<float> m_loudest{0};
};

// Waits until the device's clock has passed atUs.
bool WaitForClock(HMIDIOUT out, int64_t atUs, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (midiOutClockUs(out) <= atUs && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return midiOutClockUs(out) > atUs;
}

}  // namespace

TEST(SynthOnJack, TimedNotesSoundAndWhatADropRemovedNeverDoes)
{
    Listener listener;
    ASSERT_TRUE(listener.Ok()) << "no JACK server";
    HMIDIOUT synth = nullptr;
    ASSERT_EQ(midiOutOpen(&synth, 0), MMSYSERR_NOERROR) << midiLastErrorDetail();
    ASSERT_TRUE(listener.Connect("Korvanel synth:left"));
    EXPECT_GT(midiOutGetLeadTime(synth), 0) << "the synthesizer takes messages ahead";
    const int64_t start = midiOutClockUs(synth);
    ASSERT_TRUE(WaitForClock(synth, start, 2s)) << "the sample clock runs while JACK renders";

    const int64_t now = midiOutClockUs(synth);
    const int64_t first = now + 100'000, second = now + 600'000;
    // Two drums (channel 10), handed over well ahead.
    ASSERT_EQ(midiOutShortMsgAt(synth, 0x703C99, first), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsgAt(synth, 0x704099, second), MMSYSERR_NOERROR);
    EXPECT_LT(listener.Loudest(), 1e-3f) << "nothing before its time";
    ASSERT_TRUE(WaitForClock(synth, first + 20'000, 2s));
    EXPECT_TRUE(listener.WaitForSound(0.01f, 1s)) << "the first note was heard";
    int64_t sentBefore = 0;
    ASSERT_EQ(midiOutDropTimedAt(synth, &sentBefore), MMSYSERR_NOERROR);
    EXPECT_GT(sentBefore, first) << "the first note went";
    EXPECT_LE(sentBefore, second) << "the second did not";
    ASSERT_EQ(midiOutReset(synth), MMSYSERR_NOERROR);

    // Past the dropped note's time, the synthesizer stays silent (its reverb dies away).
    ASSERT_TRUE(WaitForClock(synth, std::max(sentBefore, now + 400'000), 2s));
    listener.Clear();
    ASSERT_TRUE(WaitForClock(synth, second + 200'000, 2s));
    EXPECT_LT(listener.Loudest(), 5e-3f) << "the dropped note sounded";
    EXPECT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);
}
