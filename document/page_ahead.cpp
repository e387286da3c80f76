// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/page_ahead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvanel {
namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kStep = size_t(2) << 20;  // one huge page a call

char* PageUp(const void* p)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1));
}
char* PageDown(const void* p)
{
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~(kPage - 1));
}

}  // namespace

PageAhead::~PageAhead()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool PageAhead::Begin(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes < kMinimum || m_unsupported) return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            m_unsupported = true;
            return false;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_next = PageUp(data);
        m_end = PageDown(static_cast<char*>(data) + bytes);
        m_filled = static_cast<const char*>(data);
        m_active = m_next < m_end;
    }
    m_wake.notify_one();
    return true;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

void PageAhead::Progress(const void* filledTo)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_active) return;
        m_filled = static_cast<const char*>(filledTo);
    }
    m_wake.notify_one();
}

void PageAhead::Finish(const void* usedEnd)
{
    char* from = nullptr;
    char* to = nullptr;
    {
        std::unique_lock lock(m_mutex);
        if (!m_active && !m_busy) return;
        m_active = false;
        m_idle.wait(lock, [this] { return !m_busy; });
        from = PageUp(usedEnd);
        to = m_next;
    }
#if defined(__linux__)
    // Pages faulted in past what the filler used: the array's spare capacity, unused.
    if (to > from) ::madvise(from, size_t(to - from), MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

void PageAhead::Run()
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || (m_active && m_next < m_end && m_next < m_filled + kAhead); });
        if (m_quit) return;
        // Whole pages up to the next huge page boundary (where the system can put one).
        char* from = m_next;
        char* const step = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(from) + kStep) & ~uintptr_t(kStep - 1));
        char* const to = std::min({step, m_end, PageUp(m_filled + kAhead)});
        const size_t bytes = size_t(to - from);
        m_busy = true;
        lock.unlock();
        const bool ok = ::madvise(from, bytes, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        m_busy = false;
        m_next = from + bytes;  // also after a Finish meanwhile: it gives these pages back
        if (!ok) {              // not supported here, or no memory: the filler faults its pages in itself
            m_active = false;
            m_unsupported = true;
        }
        m_idle.notify_all();
    }
#endif
}

}  // namespace korvanel
