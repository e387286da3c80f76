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
#include "tests/support/audio_listener.h"

using namespace std::chrono_literals;

namespace {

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
    korvanel::test::AudioListener listener("kvsynth-" + std::to_string(getpid()));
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
