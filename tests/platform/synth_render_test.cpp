// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer rendered offline: silence before a note, sound with it.
#include "platform/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <vector>

namespace {

// Root mean square over both channels together, hence the division by twice the length. The
// vectors must be equally long and not empty: right is indexed by left's size, and a size of zero
// would divide by zero.
double Rms(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += left[i] * left[i] + right[i] * right[i];
    return std::sqrt(sum / (2.0 * left.size()));
}

}  // namespace

TEST(BuiltinSynth, RendersANoteAndSilenceBeforeIt)
{
    // The SoundFont is a file on the machine, so without it the test is skipped, not failed.
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    std::string error;
    auto synth = korvanel::BuiltinSynth::Create(error);
    ASSERT_TRUE(synth) << error;
    const int frames = korvanel::kSynthSampleRate / 10;  // 100 ms
    std::vector<float> left(frames), right(frames);

    ASSERT_TRUE(synth->Render(left.data(), right.data(), frames));
    EXPECT_LT(Rms(left, right), 1e-6) << "sound before any note";

    // Note on for channel 1: key 60 is middle C, at velocity 100.
    const uint8_t noteOn[] = {0x90, 60, 100};
    synth->Send(noteOn, 3);
    ASSERT_TRUE(synth->Render(left.data(), right.data(), frames));
    const double sounding = Rms(left, right);
    EXPECT_GT(sounding, 0.01) << "a piano note is clearly audible";

    // All sound off ends the voices at once; only the reverb tail is left.
    const uint8_t allSoundOff[] = {0xB0, 120, 0};
    synth->Send(allSoundOff, 3);
    // Two blocks are rendered before measuring, which gives the reverb 200 ms to fade. The limit
    // is relative to the sounding note because the tail need not be silent.
    synth->Render(left.data(), right.data(), frames);
    synth->Render(left.data(), right.data(), frames);
    EXPECT_LT(Rms(left, right), sounding / 10);
}

TEST(BuiltinSynth, SysexAndDrumsAreTaken)
{
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    std::string error;
    auto synth = korvanel::BuiltinSynth::Create(error);
    ASSERT_TRUE(synth) << error;
    // The General MIDI "system on" message, sent whole with its F0 and F7. The snare that follows
    // must still sound, so the sysex may not upset the synthesizer.
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    synth->Send(gmOn, sizeof gmOn);
    const uint8_t snare[] = {0x99, 38, 110};  // channel 10: drums
    synth->Send(snare, 3);
    std::vector<float> left(4800), right(4800);
    ASSERT_TRUE(synth->Render(left.data(), right.data(), 4800));
    EXPECT_GT(Rms(left, right), 0.01);
}

TEST(BuiltinSynth, MissingSoundFontIsNamed)
{
    std::string error;
    // The path given here replaces the default, so this test needs no installed SoundFont and is
    // never skipped. Creation must return nothing and leave the reason in error.
    EXPECT_FALSE(korvanel::BuiltinSynth::Create(error, "/nonexistent/none.sf2"));
    EXPECT_NE(error.find("/nonexistent/none.sf2"), std::string::npos) << error;
    EXPECT_NE(error.find("is missing"), std::string::npos) << error;
}
