// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults in the pages of a large array a little ahead of the thread that fills it, from
// a thread of its own. Fresh memory costs the system a page clearing at its first
// write (a 10 MB song's events take some 66 MB, about a third of a load's time in a
// fresh process); done on another core while the reader decodes, that time is hidden.
// Only what the filler is about to reach is faulted in (kAhead bytes past it), and what
// was faulted in past the array's end is given back at Finish, so the memory held is
// the same as without.
//
// Thread use: Begin, Progress, Finish and the destructor are called by the filling
// thread only; the helper thread only asks the system to populate pages (it never reads
// or writes the array, so the filler's stores need no synchronisation with it).
// Linux only (MADV_POPULATE_WRITE); elsewhere, or where the system lacks it, nothing
// happens and the filler faults its pages in itself.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace korvanel {

class PageAhead {
public:
    static constexpr size_t kAhead = size_t(4) << 20;    // bytes faulted in past the filler
    static constexpr size_t kMinimum = size_t(4) << 20;  // smaller arrays: not worth a thread

    PageAhead() = default;
    ~PageAhead();
    PageAhead(const PageAhead&) = delete;
    PageAhead& operator=(const PageAhead&) = delete;

    // The filler starts on [data, data + bytes), at its beginning. False (and nothing
    // done) for a small array or when no helper thread can run.
    bool Begin(void* data, size_t bytes);
    // The filler has written up to here.
    void Progress(const void* filledTo);
    // The filler is done (or the array is about to move or go): once this returns the
    // helper touches the array no more, and pages it faulted in from usedEnd on are
    // given back.
    void Finish(const void* usedEnd);

private:
    void Run();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // the helper waits for work
    std::condition_variable m_idle;  // Finish waits for the helper's call to return
    char* m_next = nullptr;          // first page not yet populated
    char* m_end = nullptr;           // end of the array's whole pages
    const char* m_filled = nullptr;
    bool m_active = false;
    bool m_busy = false;  // inside the system call, with the lock released
    bool m_quit = false;
    bool m_unsupported = false;
};

}  // namespace korvanel
