// SPDX-License-Identifier: GPL-3.0-or-later
// The queue between a MIDI output's senders and JACK's process callback: records split
// at every place across the ring's end, a full and an empty ring, clearing, and two
// threads passing records as fast as they can; the input ring's count of what it lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/midi_queue.h"

using korvanel::midi::RecordQueue;

namespace {

constexpr size_t kHeader = RecordQueue::kHeaderBytes;

std::vector<uint8_t> Body(size_t size, uint8_t seed)
{
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(seed + 7 * i);
    return body;
}

// Takes the next record, which must be there whole.
std::vector<uint8_t> Take(RecordQueue& q, int64_t& stamp)
{
    RecordQueue::Header h;
    EXPECT_TRUE(q.Peek(h));
    std::vector<uint8_t> body(h.size);
    q.Pop(h, body.data());
    stamp = h.stamp;
    return body;
}

struct WrapCase {
    const char* what;
    size_t capacity;
    size_t at;  // where the record starts (bytes already passed through the ring)
    size_t body;
};

class RecordQueueWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(RecordQueueWrap, ARecordComesOutWholeWhereverTheRingsEndCutsIt)
{
    const WrapCase c = GetParam();
    RecordQueue q(c.capacity);
    // A filler record moves both ends to c.at.
    ASSERT_GE(c.at, kHeader);
    const auto filler = Body(c.at - kHeader, 1);
    ASSERT_TRUE(q.Push(1, filler.data(), filler.size()));
    int64_t stamp = 0;
    EXPECT_EQ(Take(q, stamp), filler);
    ASSERT_TRUE(q.Empty());

    const auto body = Body(c.body, 100);
    ASSERT_TRUE(q.Push(-123456789012345, body.data(), body.size()));
    EXPECT_FALSE(q.Empty());
    EXPECT_EQ(Take(q, stamp), body);
    EXPECT_EQ(stamp, -123456789012345);
    EXPECT_TRUE(q.Empty());
    RecordQueue::Header h;
    EXPECT_FALSE(q.Peek(h));

    // And the record after it, from wherever that left the ends.
    const auto next = Body(3, 200);
    ASSERT_TRUE(q.Push(7, next.data(), next.size()));
    EXPECT_EQ(Take(q, stamp), next);
    EXPECT_EQ(stamp, 7);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCut, RecordQueueWrap,
    ::testing::Values(WrapCase{"header split", 40, 35, 6}, WrapCase{"header split after one byte", 40, 39, 3},
                      WrapCase{"body split", 40, 25, 8}, WrapCase{"header ends at the end", 40, 28, 5},
                      WrapCase{"record ends at the end", 40, 20, 8}, WrapCase{"empty body at the end", 40, 28, 0},
                      WrapCase{"body split, odd ring", 37, 20, 15}, WrapCase{"fills the whole ring", 40, 20, 28}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(RecordQueue, AFullRingRefusesUntilARecordLeavesAndAnEmptyOneHasNothing)
{
    RecordQueue q(40);  // two records of 20 bytes fill it exactly
    RecordQueue::Header h;
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.Peek(h));
    const auto a = Body(8, 1), b = Body(8, 2), c = Body(8, 3);
    ASSERT_TRUE(q.Push(1, a.data(), a.size()));
    ASSERT_TRUE(q.Push(2, b.data(), b.size()));
    EXPECT_FALSE(q.Push(3, c.data(), c.size())) << "no room: nothing written";
    const auto small = Body(0, 0);
    EXPECT_FALSE(q.Push(4, small.data(), 0)) << "not even a header fits";
    int64_t stamp = 0;
    EXPECT_EQ(Take(q, stamp), a);
    EXPECT_EQ(stamp, 1);
    ASSERT_TRUE(q.Push(3, c.data(), c.size())) << "the room a record left is there again";
    EXPECT_EQ(Take(q, stamp), b);
    EXPECT_EQ(Take(q, stamp), c);
    EXPECT_EQ(stamp, 3);
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.Peek(h));
}

TEST(RecordQueue, ARecordLargerThanTheRingIsRefusedAndLeavesTheQueueInStep)
{
    RecordQueue q(40);
    EXPECT_TRUE(q.Fits(28));
    EXPECT_FALSE(q.Fits(29));
    const auto big = Body(29, 1), fine = Body(28, 2);
    EXPECT_FALSE(q.Push(1, big.data(), big.size()));
    EXPECT_TRUE(q.Empty());
    ASSERT_TRUE(q.Push(2, fine.data(), fine.size()));
    int64_t stamp = 0;
    EXPECT_EQ(Take(q, stamp), fine);
    RecordQueue tiny(3);  // made large enough for a header
    EXPECT_TRUE(tiny.Fits(0));
    EXPECT_TRUE(tiny.Push(5, nullptr, 0));
    EXPECT_EQ(Take(tiny, stamp).size(), 0u);
    EXPECT_EQ(stamp, 5);
}

TEST(RecordQueue, ClearTellsTheFirstRecordItDroppedAndSkipDropsOne)
{
    RecordQueue q(64);
    const auto a = Body(3, 1), b = Body(2, 2), c = Body(1, 3);
    RecordQueue::Header first{99, 0};
    q.Clear(&first);
    EXPECT_EQ(first.stamp, 99) << "nothing there: left as it was";
    ASSERT_TRUE(q.Push(10, a.data(), a.size()));
    ASSERT_TRUE(q.Push(20, b.data(), b.size()));
    ASSERT_TRUE(q.Push(30, c.data(), c.size()));
    RecordQueue::Header h;
    ASSERT_TRUE(q.Peek(h));
    q.Skip(h);
    q.Clear(&first);
    EXPECT_EQ(first.stamp, 20);
    EXPECT_EQ(first.size, 2u);
    EXPECT_TRUE(q.Empty());
    ASSERT_TRUE(q.Push(40, c.data(), c.size()));
    int64_t stamp = 0;
    EXPECT_EQ(Take(q, stamp), c);
    EXPECT_EQ(stamp, 40);
}

TEST(RecordQueue, TwoThreadsPassEveryRecordWholeAndInOrder)
{
    // An odd capacity, so that records start and end at every offset of the ring.
    RecordQueue q(61);
    constexpr uint32_t kRecords = 200'000;
    std::atomic<bool> failed{false};
    std::thread producer([&] {
        uint8_t body[24];
        for (uint32_t n = 0; n < kRecords; ++n) {
            const size_t size = n % 25;
            for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(n + i);
            while (!q.Push(int64_t{n} * 3, body, size)) {
                if (failed.load()) return;
                std::this_thread::yield();
            }
        }
    });
    uint32_t next = 0;
    uint8_t body[24];
    while (next < kRecords && !failed.load()) {
        RecordQueue::Header h;
        if (!q.Peek(h)) {
            std::this_thread::yield();
            continue;
        }
        bool ok = h.stamp == int64_t{next} * 3 && h.size == next % 25;
        if (ok) {
            q.Pop(h, body);
            for (size_t i = 0; i < h.size; ++i) ok = ok && body[i] == static_cast<uint8_t>(next + i);
        }
        if (!ok) {
            failed.store(true);
            ADD_FAILURE() << "record " << next << " came out as stamp " << h.stamp << ", " << h.size << " bytes";
        }
        ++next;
    }
    producer.join();
    EXPECT_EQ(next, kRecords);
    EXPECT_TRUE(q.Empty());
}

}  // namespace

TEST(InputRing, WhatFindsItFullAndWhatWasLostBeforeItAreCounted)
{
    // Room for four three-byte messages; ten arrive before the reader comes round.
    korvanel::midi::InputRing ring(4 * (kHeader + 3));
    const uint8_t note[3] = {0x90, 0x3C, 0x64};
    int taken = 0;
    for (int i = 0; i < 10; ++i) taken += ring.Push(i, note, sizeof note) ? 1 : 0;
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(ring.Lost(), 6u);
    ring.CountLost(5);  // a port buffer that was full before the ring
    EXPECT_EQ(ring.Lost(), 11u);

    // A record read makes room again, and what it then takes is not counted.
    int64_t stamp = -1;
    EXPECT_EQ(Take(ring.Queue(), stamp), std::vector<uint8_t>(note, note + 3));
    EXPECT_EQ(stamp, 0);
    EXPECT_TRUE(ring.Push(10, note, sizeof note));
    EXPECT_FALSE(ring.Push(11, note, sizeof note));
    EXPECT_EQ(ring.Lost(), 12u);
}
