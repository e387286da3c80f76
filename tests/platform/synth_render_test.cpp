// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer rendered offline: silence before a note, sound with it; timed
// notes on the synth's sample clock, where they land and what a drop leaves.
#include "platform/synth.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/synth_schedule.h"

namespace {

// Sums both channels over the left vector's length, then divides by twice the frame count, as each
// frame holds two samples. The vectors must be equally long and not empty: an empty pair would
// give 0/0.
double Rms(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += left[i] * left[i] + right[i] * right[i];
    return std::sqrt(sum / (2.0 * left.size()));
}

}  // namespace

TEST(BuiltinSynth, RendersANoteAndSilenceBeforeIt)
{
    // A machine without a readable SoundFont skips the test here, before Create could turn the
    // missing font into a failure.
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    std::string error;
    auto synth = korvanel::BuiltinSynth::Create(error);
    ASSERT_TRUE(synth) << error;
    const int frames = korvanel::kSynthSampleRate / 10;  // 100 ms
    std::vector<float> left(frames), right(frames);

    ASSERT_TRUE(synth->Render(left.data(), right.data(), frames));
    EXPECT_LT(Rms(left, right), 1e-6) << "sound before any note";

    const uint8_t noteOn[] = {0x90, 60, 100};
    synth->Send(noteOn, 3);
    ASSERT_TRUE(synth->Render(left.data(), right.data(), frames));
    const double sounding = Rms(left, right);
    EXPECT_GT(sounding, 0.01) << "a piano note is clearly audible";

    // All sound off ends the voices at once; only the reverb tail is left.
    const uint8_t allSoundOff[] = {0xB0, 120, 0};
    synth->Send(allSoundOff, 3);
    synth->Render(left.data(), right.data(), frames);
    // The second render overwrites the first, so the check below measures from 100 to 200 ms after
    // the sound off. The limit is relative to the sounding note because the tail is quiet but not
    // silent.
    synth->Render(left.data(), right.data(), frames);
    EXPECT_LT(Rms(left, right), sounding / 10);
}

TEST(BuiltinSynth, SysexAndDrumsAreTaken)
{
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    std::string error;
    auto synth = korvanel::BuiltinSynth::Create(error);
    ASSERT_TRUE(synth) << error;
    // General MIDI System On, sent whole with its F0 and F7. The drum hit after it shows that the
    // synth still sounds once it has taken a system exclusive message.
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
    EXPECT_FALSE(korvanel::BuiltinSynth::Create(error, "/nonexistent/none.sf2"));
    EXPECT_NE(error.find("/nonexistent/none.sf2"), std::string::npos) << error;
    EXPECT_NE(error.find("is missing"), std::string::npos) << error;
}

namespace {

// The step, in frames, on which a timed note is expected to start; the tolerances below are built
// from it.
constexpr int kBlock = 64;

// Renders in periods of 256 frames, as the JACK driver asks for them.
std::vector<float> RenderPeriods(korvanel::BuiltinSynth& synth, int frames)
{
    const auto size = static_cast<size_t>(frames);
    std::vector<float> left(size), right(size);
    for (int at = 0; at < frames; at += 256) {
        // The last period is cut to what remains: 4800 frames are 18 periods of 256 and one of
        // 192.
        const int n = std::min(256, frames - at);
        EXPECT_TRUE(synth.Render(&left[size_t(at)], &right[size_t(at)], n));
    }
    // Folds both channels into one level per frame, the larger magnitude of the two, so a sound on
    // either side counts.
    for (size_t i = 0; i < left.size(); ++i) left[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    return left;
}

// Returns an index counted from the start of level, not from the argument, or -1 when nothing
// exceeds the threshold.
int FirstSound(const std::vector<float>& level, int from = 0)
{
    for (size_t i = size_t(from); i < level.size(); ++i)
        if (level[i] > 1e-6f) return int(i);
    return -1;
}

int64_t AtFrame(int64_t originUs, int frame)
{
    // The product is formed in 64 bits, since frame 47950 times a million would overflow an int.
    // The division drops the fraction: at 48000 frames a second, frame 100 is 2083 µs after the
    // origin.
    return originUs + int64_t{frame} * 1'000'000 / korvanel::kSynthSampleRate;
}

std::unique_ptr<korvanel::BuiltinSynth> MakeSynth()
{
    std::string error;
    auto synth = korvanel::BuiltinSynth::Create(error);
    // A failure here does not end the test, and the null pointer is still returned, so each caller
    // asserts the result before using it.
    EXPECT_TRUE(synth) << error;
    return synth;
}

}  // namespace

TEST(BuiltinSynthTimed, ANoteSoundsFromTheBlockBoundaryNearestToItsFrame)
{
    // Sent at once, every note would start where a period starts (frame 0, 256, ...).
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    for (int frame : {0, 100, 1000, 1023, 4097, 10031, 10033, 20000, 47950}) {
        SCOPED_TRACE("due at frame " + std::to_string(frame));
        // A new synth for each frame, so no voice or tail of the note before can be taken for this
        // one's onset.
        auto synth = MakeSynth();
        ASSERT_TRUE(synth);
        auto timed = synth->OpenSchedule();
        ASSERT_TRUE(timed);
        const int64_t origin = synth->ClockUs();
        const uint8_t noteOn[] = {0x90, 60, 100};
        ASSERT_TRUE(timed->SendAt(noteOn, 3, AtFrame(origin, frame)));
        const int onset = FirstSound(RenderPeriods(*synth, 48000 + 2048));
        ASSERT_GE(onset, 0) << "the note sounds";
        // FluidSynth's interpolation gives the first few frames of a voice as silence.
        const int block = onset - onset % kBlock;
        EXPECT_LT(onset % kBlock, 8) << "a voice starts at a block's start";
        // For frame 1000 the nearest boundary is 1024, 24 frames off. Frame 20000 lies halfway
        // between 19968 and 20032, and either passes because the limit is inclusive.
        EXPECT_LE(std::abs(block - frame), kBlock / 2) << "sounds from " << block;
    }
}

TEST(BuiltinSynthTimed, TheClockCountsTheFramesRendered)
{
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    auto synth = MakeSynth();
    ASSERT_TRUE(synth);
    const int64_t origin = synth->ClockUs();
    EXPECT_EQ(synth->ClockUs(), origin) << "stands still while nothing renders";
    RenderPeriods(*synth, 4800);
    EXPECT_EQ(synth->ClockUs() - origin, 100'000);
    std::vector<float> left(30), right(30);
    synth->Render(left.data(), right.data(), 30);  // not a whole block
    // 30 frames more are exactly 625 µs, so a clock that moved by whole blocks of 64 would fail
    // here.
    EXPECT_EQ(synth->ClockUs() - origin, 100'625);
}

TEST(BuiltinSynthTimed, ADropRemovesWhatIsDueAfterTheBoundaryItReports)
{
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    auto synth = MakeSynth();
    ASSERT_TRUE(synth);
    auto timed = synth->OpenSchedule();
    ASSERT_TRUE(timed);
    const int64_t origin = synth->ClockUs();
    const uint8_t first[] = {0x90, 60, 100}, second[] = {0x90, 67, 100};
    timed->SendAt(first, 3, AtFrame(origin, 1000));
    timed->SendAt(second, 3, AtFrame(origin, 24000));
    const std::vector<float> before = RenderPeriods(*synth, 4800);
    const int64_t boundary = timed->DropPending();
    EXPECT_GT(boundary, AtFrame(origin, 1000)) << "the first note went";
    EXPECT_LE(boundary, AtFrame(origin, 24000)) << "the second did not";
    // 4800 frames are 75 whole blocks, the last of which starts at frame 4736, so the boundary may
    // not lie before that block.
    EXPECT_GE(boundary, AtFrame(origin, 4800 - kBlock)) << "the boundary is the render's last block";
    // Also fails if the first note never sounded, as FirstSound then gives -1.
    EXPECT_GE(FirstSound(before), 1000 - kBlock);
    // All sound off; what could sound from frame 24000 on is the dropped note alone.
    const uint8_t allSoundOff[] = {0xB0, 120, 0};
    // Without this the first note, which has had no note-off, could still be ringing at frame
    // 24000 and hide whether the second was dropped.
    synth->Send(allSoundOff, 3);
    const std::vector<float> after = RenderPeriods(*synth, 48000);
    // The second buffer starts at frame 4800, so frame 24000 is its index 19200. The limit is
    // above zero to leave room for what remains of the first note's reverb.
    EXPECT_LT(*std::max_element(after.begin() + (24000 - 4800), after.end()), 1e-3f);
}

TEST(BuiltinSynthTimed, SystemExclusiveIsQueuedInOrderWithTheNotes)
{
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    auto synth = MakeSynth();
    ASSERT_TRUE(synth);
    auto timed = synth->OpenSchedule();
    ASSERT_TRUE(timed);
    const int64_t origin = synth->ClockUs();
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const uint8_t snare[] = {0x99, 38, 110};
    ASSERT_TRUE(timed->SendAt(gmOn, sizeof gmOn, AtFrame(origin, 500)));
    ASSERT_TRUE(timed->SendAt(snare, 3, AtFrame(origin, 3000)));
    const int onset = FirstSound(RenderPeriods(*synth, 9600));
    // The onset is not checked for -1 first, but silence fails all the same: -1 rounds to block 0,
    // which is 3000 frames off.
    EXPECT_LE(std::abs(onset - onset % kBlock - 3000), kBlock / 2) << "the snare after the sysex, at its time";
}

TEST(BuiltinSynthTimed, WhatAClosedScheduleQueuedStillPlaysAndIsNotAnothersToDrop)
{
    // The player closes its output once the song's last messages are handed over; they
    // must still come, whatever the next output opened does.
    if (access(korvanel::kSoundFontPath, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << korvanel::kSoundFontPath;
    auto synth = MakeSynth();
    ASSERT_TRUE(synth);
    const int64_t origin = synth->ClockUs();
    const uint8_t noteOn[] = {0x90, 60, 100};
    // The schedule is a temporary, destroyed at the end of this statement, so it is closed before
    // anything has rendered and while its note is still waiting.
    ASSERT_TRUE(synth->OpenSchedule()->SendAt(noteOn, 3, AtFrame(origin, 2000)));
    auto next = synth->OpenSchedule();
    ASSERT_TRUE(next);
    // Drops through the second schedule while the first one's note is pending; if that took the
    // note too, FirstSound would give -1 and the check below would fail.
    next->DropPending();
    EXPECT_LE(std::abs(FirstSound(RenderPeriods(*synth, 4800)) - 2000), kBlock);
}
