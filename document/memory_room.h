// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much memory a load may still take: past it the system refuses the process more
// (the address-space limit, ulimit -v) or ends it without a word (the out-of-memory
// killer, machine-wide or of the process's control group). A load that would need more
// fails with std::bad_alloc, which every caller tells as "not enough memory", before the
// killer comes. Plain C++ over Linux's /proc and /sys files and mmap; no toolkit.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace korvanel {

struct Room {
    // RLIMIT_AS less what the process has mapped: what it may still reserve, touched or not.
    size_t addressSpace = SIZE_MAX;
    // The least of MemAvailable and SwapFree of /proc/meminfo, and for each control group
    // the process is in (v2, and v1's memory controller), up to its root, the limit less
    // what the group uses other than the file cache (which the system drops first): what
    // it may still touch.
    size_t memory = SIZE_MAX;
    size_t Least() const { return addressSpace < memory ? addressSpace : memory; }
};
// SIZE_MAX for what nothing limits or cannot be known. Reads a few small files: not for
// a loop.
Room MemoryRoom();

// Whether the system would map bytes of fresh memory for the process now, as the
// allocator asks it for a large block: a mapping made and undone at once, nothing touched
// (two system calls).
bool CanMapNow(size_t bytes) noexcept;

// The room one load's arrays may take, shared by the tracks read side by side. The system
// is asked at the first claim that brings the load past kAskFrom, so small files never
// pay for the question; an eighth of the room is left for everything else. A first
// reservation (an estimate) takes at most a quarter of the address space left, so that
// the growth of a real array and a large event's own bytes still find room there.
class MemoryBudget {
public:
    static constexpr size_t kAskFrom = size_t(64) << 20;

    MemoryBudget() = default;
    // A budget of room bytes, with no question asked (tests).
    explicit MemoryBudget(Room room) : m_asked(true), m_left(room) {}
    // A budget for claims that are only counted, never mapped (a load's memory reckoned
    // without the load): what was claimed before the question is taken off the room the
    // system gives, as the load's arrays would take it by then.
    struct DryRun {};
    explicit MemoryBudget(DryRun) : m_dry(true) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Bytes for an array that would like wanted and cannot do with less than needed:
    // wanted, or what is left when that is less. std::bad_alloc when not even needed is.
    // estimate: the claim is a first guess at an array's size, not a need.
    size_t Claim(size_t wanted, size_t needed, bool estimate = false);
    // Gives back bytes of a claim (an array freed or moved, spare capacity dropped).
    void Return(size_t bytes);

private:
    std::mutex m_mutex;
    bool m_asked = false;
    bool m_dry = false;
    size_t m_claimed = 0;  // before the question
    Room m_left;           // after it
};

}  // namespace korvanel
