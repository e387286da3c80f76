// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs job(i) for every i in [0, count) on a few threads, the caller's among them, and
// returns when all are done. Each job must touch only what is its own. The first
// exception a job throws stops the jobs not yet started and is thrown again here; when
// no thread can be started the caller runs every job itself.
// Plain C++, no toolkit.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace korvanel {

template <class Job>
void EachOnThreads(size_t count, Job&& job, unsigned mostThreads = 8)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (size_t i = next++; i < count && !stop; i = next++) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>({count, cores, std::max(1u, mostThreads)});
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the others run more jobs
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace korvanel
