// SPDX-License-Identifier: GPL-3.0-or-later
// The JACK output's clock: which frame a due time goes at, the time a drop reports back
// ("due before it" exactly when "went at an earlier frame"), and the 32-bit frame
// counter carried on across its wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/frame_clock.h"

using korvanel::midi::ExtendFrame;
using korvanel::midi::FrameClock;

namespace {

TEST(FrameClock, ADueTimeGoesAtTheFrameItFallsIn)
{
    struct Case {
        int64_t rate, originUs, dueUs, frame;
    } const cases[] = {
        {48000, 0, 0, 0},
        {48000, 0, 20, 0},  // a frame is 20.83 us
        {48000, 0, 21, 1},
        {48000, 0, 1'000'000, 48000},
        {48000, 0, -1, -1},  // before frame 0: late, sent at once
        {48000, 5'000'000, 5'000'021, 1},
        {44100, 0, 10'000, 441},
        {44100, 0, 9'999, 440},
        {44100, -7, 9'992, 440},
        {96000, 123, 123 + 3'600'000'000, int64_t{96000} * 3600},
    };
    for (const Case& c : cases) {
        const FrameClock clock{c.rate, c.originUs};
        EXPECT_EQ(clock.FrameAt(c.dueUs), c.frame) << c.rate << " Hz, due " << c.dueUs;
        EXPECT_LE(clock.UsAt(clock.FrameAt(c.dueUs)), c.dueUs);
    }
}

TEST(FrameClock, SentBeforeSplitsDueTimesExactlyAtTheFrame)
{
    // For every frame f a drop can report: a time is before SentBeforeUs(f) exactly when
    // it goes at a frame before f, whatever the rounding of the rate.
    for (const int64_t rate : {44100, 48000, 88200, 96000, 192000}) {
        for (const int64_t origin : {int64_t{0}, int64_t{-17}, int64_t{1'234'567'891}}) {
            const FrameClock clock{rate, origin};
            for (int64_t f = -3 * rate; f < 3 * rate; f += 7) {
                const int64_t before = clock.SentBeforeUs(f);
                ASSERT_LT(clock.FrameAt(before - 1), f) << rate << " Hz, frame " << f;
                ASSERT_GE(clock.FrameAt(before), f) << rate << " Hz, frame " << f;
            }
        }
    }
}

TEST(FrameClock, NoDueTimeOverflowsTheArithmetic)
{
    const FrameClock clock{192000, 1'000'000};
    const int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    EXPECT_LT(clock.FrameAt(lowest), clock.FrameAt(-1));
    EXPECT_GT(clock.FrameAt(highest), clock.FrameAt(int64_t{1} << 50));
    EXPECT_LE(clock.FrameAt(lowest + 1), clock.FrameAt(0));
}

TEST(FrameClock, The32BitFrameCounterIsCarriedAcrossItsWrap)
{
    constexpr int64_t k32 = int64_t{1} << 32;
    struct Case {
        int64_t near;
        uint32_t frame32;
        int64_t extended;
    } const cases[] = {
        {1000, 1256, 1256},
        {1256, 1000, 1000},   // slightly behind (an estimate)
        {k32 - 256, 0, k32},  // across the wrap
        {k32 - 256, 300, k32 + 300},
        {k32 + 10, 0xFFFFFFF0u, k32 - 16},  // just before it again
        {5 * k32 + 7, 0x7FFFFFFFu, 5 * k32 + 0x7FFFFFFF},
        {5 * k32 - 1, 0x7FFFFFFEu, 5 * k32 + 0x7FFFFFFE},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtendFrame(c.near, c.frame32), c.extended) << c.near << " " << c.frame32;
}

}  // namespace
