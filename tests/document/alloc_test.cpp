// SPDX-License-Identifier: GPL-3.0-or-later
// The reader never sizes an allocation from a count in the file before the bytes exist:
// the largest single allocation of a load stays in proportion to the file's size,
// whatever its lengths and counts announce. Its own executable, as it replaces the
// global operator new to watch every allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "document/smf.h"
#include "tests/document/smf_bytes.h"

namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t size)
{
    if (g_watching.load(std::memory_order_relaxed) && size > g_largest.load(std::memory_order_relaxed))
        g_largest.store(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace korvanel::test {
namespace {

size_t LargestAllocationOfLoad(const Bytes& bytes, int& code)
{
    CSong song;
    g_largest = 0;
    g_watching = true;
    code = ReadSong(bytes, song).code;
    g_watching = false;
    return g_largest;
}

TEST(Allocation, BoundedByTheBytesPresent)
{
    Bytes notes;
    for (int i = 0; i < 1000; ++i) notes = notes + Bytes{0x00, 0x90, 0x3C, 0x64};
    const struct {
        const char* name;
        Bytes bytes;
        int code;
    } cases[] = {
        {"meta count 0x0FFFFFFF",
         Header(0, 1, 96) + TrackWithLength(0x7FFFFFFF, {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),
         kLoadUnexpectedEnd},
        {"sysex count 0xFFFFFFFF", Header(0, 1, 96) + Track({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}),
         kLoadUnexpectedEnd},
        {"track length 0x7FFFFFFF", Header(0, 1, 96) + TrackWithLength(0x7FFFFFFF, Bytes{0x00, 0xC0, 0x01}),
         kLoadUnexpectedEnd},
        {"255 announced tracks of huge length",
         Header(1, 255, 96) + TrackWithLength(0x7FFFFFFF, Bytes{0x00, 0xC0, 0x01}), kLoadUnexpectedEnd},
        {"an honest track of 1000 notes", Header(0, 1, 96) + Track(notes + kEndOfTrack), kLoadHeaderOk},
        {"1000 notes under a length of 0x7FFFFFFF", Header(0, 1, 96) + TrackWithLength(0x7FFFFFFF, notes),
         kLoadUnexpectedEnd},
    };
    for (const auto& c : cases) {
        int code = -1;
        const size_t largest = LargestAllocationOfLoad(c.bytes, code);
        EXPECT_EQ(code, c.code) << c.name;
        // An event record is 24 bytes and takes at least two bytes of the file.
        EXPECT_LE(largest, 12 * c.bytes.size() + 1024) << c.name;
    }
}

}  // namespace
}  // namespace korvanel::test
