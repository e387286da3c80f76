// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hint for large buffers that are filled from start to end right after they are
// allocated (the event arrays of a load, the bytes of a file, the bytes of a save): ask
// the system for huge pages. Each page fault of ordinary 4 KiB pages costs about as much
// as decoding a dozen events, and a 10 MB song takes some 17 000 of them; huge pages
// take 512 times fewer. Only a hint: it changes no content, and it is ignored where
// huge pages are unavailable. Memory past what is filled stays mostly unbacked.
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korvanel {

inline void AdviseHugePages(const void* data, size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (bytes < 2 * kHuge) return;  // small buffers: not worth a system call
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Ordinary pages only for [from, end) of a buffer AdviseHugePages was called for, from
// the first huge page boundary on (the huge page from is in keeps its kind): for the end
// of an array that the filling will reach only in part, where a huge page would be
// backed whole. Only a hint, like AdviseHugePages.
inline void AdviseOrdinaryPages(const void* from, const void* end) noexcept
{
#if defined(__linux__) && defined(MADV_NOHUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t page = 4096;  // the call rounds its length up to whole pages itself
    const uintptr_t stop = (reinterpret_cast<uintptr_t>(end) + page - 1) & ~(page - 1);
    if (stop > begin) ::madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_NOHUGEPAGE);
#else
    (void)from;
    (void)end;
#endif
}

// Gives back the pages of a large array's spare capacity, [usedEnd, end): a huge page
// the filling reached is backed whole, also past the last element. The whole pages
// from usedEnd on go back to the system (touched again, they come back cleared); no
// element lies there, so nothing the array holds changes.
inline void GiveBackSpare(const void* usedEnd, const void* end) noexcept
{
#if defined(__linux__)
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(usedEnd) + page - 1) & ~(page - 1);
    const uintptr_t stop = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (stop > begin) ::madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_DONTNEED);
#else
    (void)usedEnd;
    (void)end;
#endif
}

}  // namespace korvanel
