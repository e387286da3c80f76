// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An audio server's frame counter as a clock in microseconds, at the nominal rate: the
// clock timed sends of a JACK output are due on. Plain arithmetic, no libjack.
//
// A time t goes at frame FrameAt(t) = floor((t - origin) * rate / 1e6); the frames a
// consumer has reached or passed turn back into times with SentBeforeUs, so that
// "t < SentBeforeUs(f)" holds exactly when FrameAt(t) < f.
#include <cstdint>
#include <limits>

namespace korvanel::midi {

namespace framemath {

// a * num / den rounded down, without overflowing for any a when num <= den (and
// wherever the result fits otherwise); den > 0.
inline int64_t MulDivFloor(int64_t a, int64_t num, int64_t den)
{
    int64_t q = a / den, r = a % den;
    if (r < 0) {
        q -= 1;
        r += den;  // 0 <= r < den
    }
    return q * num + r * num / den;
}

// The same rounded up.
inline int64_t MulDivCeil(int64_t a, int64_t num, int64_t den)
{
    int64_t q = a / den, r = a % den;
    if (r > 0) {
        q += 1;
        r -= den;  // -den < r <= 0: the division below rounds it up
    }
    return q * num + r * num / den;
}

inline int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t d;
    if (!__builtin_sub_overflow(a, b, &d)) return d;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace framemath

struct FrameClock {
    int64_t rate = 48000;  // frames per second
    int64_t originUs = 0;  // the time of frame 0

    // The frame a message due at us goes at.
    int64_t FrameAt(int64_t us) const
    {
        return framemath::MulDivFloor(framemath::SaturatingSub(us, originUs), rate, 1'000'000);
    }
    // The time of a frame, rounded down: what the clock reads while frame is current.
    int64_t UsAt(int64_t frame) const { return originUs + framemath::MulDivFloor(frame, 1'000'000, rate); }
    // The first time whose frame is frame or later: every due time before it goes at an
    // earlier frame.
    int64_t SentBeforeUs(int64_t frame) const { return originUs + framemath::MulDivCeil(frame, 1'000'000, rate); }
};

// The 64-bit frame whose low 32 bits are frame32, nearest to near (a 64-bit frame read
// less than 2^31 frames, some 12 hours at 48 kHz, before or after).
inline int64_t ExtendFrame(int64_t near, uint32_t frame32)
{
    return near + static_cast<int32_t>(frame32 - static_cast<uint32_t>(near));
}

}  // namespace korvanel::midi
