// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's timed queue on its own: order, whole records across the
// ring's end, and the boundary a drop reports, with the render thread played by the
// test (and, once, by a thread of its own).
#include "platform/synth_lane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvanel::synth::TimedLane;

struct Applied {
    std::vector<std::vector<uint8_t>> messages;
    static void Take(void* self, const uint8_t* data, size_t size)
    {
        static_cast<Applied*>(self)->messages.emplace_back(data, data + size);
    }
};

std::vector<uint8_t> Message(int i)
{
    // 1 to 40 bytes, each telling its message's number.
    std::vector<uint8_t> bytes(size_t(1 + i * 7 % 40));
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(i + k);
    return bytes;
}

}  // namespace

TEST(SynthLane, MessagesComeWholeAndInOrderAcrossTheRingsEnd)
{
    // A small ring wraps every few messages; equal due times keep the order they were
    // handed over in (a sorted heap would not).
    TimedLane lane(256);
    Applied got;
    std::vector<std::vector<uint8_t>> sent;
    int64_t now = 0;
    for (int i = 0; i < 500; ++i) {
        const std::vector<uint8_t> m = Message(i);
        const int64_t due = 100 * (i / 3);  // three at each time
        while (lane.Queue(due, m.data(), m.size()) == TimedLane::Push::Full) {
            now += 100;
            lane.ApplyDue(now, Applied::Take, &got);
        }
        sent.push_back(m);
    }
    EXPECT_TRUE(lane.ApplyDue(INT64_MAX, Applied::Take, &got));
    EXPECT_EQ(got.messages, sent);
}

TEST(SynthLane, OnlyWhatIsDueBeforeTheRenderThreadsTimeIsApplied)
{
    TimedLane lane;
    Applied got;
    const uint8_t a[] = {0x90, 60, 100}, b[] = {0x90, 62, 100};
    lane.Queue(1000, a, 3);
    lane.Queue(2000, b, 3);
    EXPECT_FALSE(lane.ApplyDue(1000, Applied::Take, &got)) << "due at 1000 is not due before 1000";
    EXPECT_TRUE(got.messages.empty());
    EXPECT_FALSE(lane.ApplyDue(1001, Applied::Take, &got));
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_TRUE(lane.ApplyDue(5000, Applied::Take, &got));
    EXPECT_EQ(got.messages.size(), 2u);
}

TEST(SynthLane, AFullRingSaysSoAndAMessageLongerThanAQuarterIsRefused)
{
    TimedLane lane(256);
    const std::vector<uint8_t> sysex(64, 0x7F);
    EXPECT_EQ(lane.Queue(1, sysex.data(), sysex.size()), TimedLane::Push::Queued);
    const std::vector<uint8_t> longer(65, 0x7F);
    EXPECT_EQ(lane.Queue(1, longer.data(), longer.size()), TimedLane::Push::TooLong);
    EXPECT_EQ(lane.Queue(1, sysex.data(), sysex.size()), TimedLane::Push::Queued);
    EXPECT_EQ(lane.Queue(1, sysex.data(), sysex.size()), TimedLane::Push::Queued);
    EXPECT_EQ(lane.Queue(1, sysex.data(), sysex.size()), TimedLane::Push::Full) << "4 x 80 bytes in 256";
    Applied got;
    lane.ApplyDue(2, Applied::Take, &got);
    EXPECT_EQ(got.messages.size(), 3u);
    EXPECT_EQ(lane.Queue(1, sysex.data(), sysex.size()), TimedLane::Push::Queued) << "room again";
}

TEST(SynthLane, DropTellsTheTimeBeforeWhichEverythingWasApplied)
{
    struct Case {
        const char* what;
        std::vector<int64_t> before;  // handed over before the render thread's block
        int64_t block;                // what it applied: due before this
        std::vector<int64_t> after;   // handed over after that block
        int64_t boundary;
        size_t applied;  // how many were applied in all
    };
    const Case cases[] = {
        {"nothing queued", {}, 500, {}, 500, 0},
        {"none due yet: the block's time", {600, 700}, 500, {}, 500, 0},
        {"some applied, the rest dropped", {100, 200, 600, 700}, 500, {}, 500, 2},
        {"all applied", {100, 200}, 500, {}, 500, 2},
        // Handed over after its block went by: dropped, and so is everything after it.
        {"a late one", {100, 200}, 250, {240, 300}, 240, 2},
        // One time's group split between blocks: the rest goes at once.
        {"the rest of a split group", {100, 200}, 250, {200, 600}, 250, 3},
    };
    const uint8_t note[] = {0x90, 60, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedLane lane;
        lane.Reset(0);
        Applied got;
        for (int64_t due : c.before) lane.Queue(due, note, 3);
        lane.ApplyDue(c.block, Applied::Take, &got);
        for (int64_t due : c.after) lane.Queue(due, note, 3);
        EXPECT_EQ(lane.Drop(Applied::Take, &got), c.boundary);
        EXPECT_EQ(got.messages.size(), c.applied);
        EXPECT_TRUE(lane.ApplyDue(INT64_MAX, Applied::Take, &got)) << "nothing left after a drop";
        EXPECT_EQ(got.messages.size(), c.applied);
    }
}

TEST(SynthLane, DropsWhileARenderThreadRunsSplitEachRunAtTheBoundary)
{
    // The render thread advances its time by itself; the sender hands over runs of
    // messages just ahead of it and drops each run at once. Of each run, a first part is
    // applied, due before the boundary, and the rest is dropped, due at or after it.
    TimedLane lane(4096);
    std::atomic<int64_t> renderNow{0};
    std::atomic<bool> done{false};
    struct Tag {
        int run, index;
    };
    struct Log {
        std::vector<Tag> tags;
        static void Take(void* self, const uint8_t* data, size_t size)
        {
            Tag tag{-1, -1};
            if (size == sizeof tag) std::memcpy(&tag, data, sizeof tag);
            static_cast<Log*>(self)->tags.push_back(tag);
        }
    } applied;  // the render thread's, and the drop's while it holds the queue
    std::thread render([&] {
        while (!done.load()) {
            lane.ApplyDue(renderNow.fetch_add(7) + 7, Log::Take, &applied);
            std::this_thread::yield();
        }
    });
    constexpr int kRuns = 300, kLength = 20;
    std::vector<std::vector<int64_t>> dues(kRuns);
    std::vector<int64_t> boundaries;
    for (int run = 0; run < kRuns; ++run) {
        int64_t due = renderNow.load() + run % 40;
        for (int i = 0; i < kLength; ++i, due += 1 + i % 3) {
            const Tag tag{run, i};
            uint8_t bytes[sizeof tag];
            std::memcpy(bytes, &tag, sizeof tag);
            while (lane.Queue(due, bytes, sizeof bytes) == TimedLane::Push::Full) std::this_thread::yield();
            dues[size_t(run)].push_back(due);
        }
        if (run % 2) std::this_thread::yield();
        boundaries.push_back(lane.Drop(Log::Take, &applied));
    }
    done.store(true);
    render.join();
    size_t k = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int taken = 0;
        while (k < applied.tags.size() && applied.tags[k].run == run) {
            ASSERT_EQ(applied.tags[k].index, taken) << "in order, each once";
            ++k, ++taken;
        }
        const std::vector<int64_t>& d = dues[size_t(run)];
        if (taken > 0) {
            EXPECT_LT(d[size_t(taken - 1)], boundaries[size_t(run)]);
        }
        if (taken < kLength) {
            EXPECT_GE(d[size_t(taken)], boundaries[size_t(run)]);
        }
    }
    EXPECT_EQ(k, applied.tags.size()) << "applied: each run's first part, run after run";
}
