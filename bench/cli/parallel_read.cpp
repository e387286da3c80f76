// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline for korvanel-cli check --jobs N: N threads that each take the next file
// (one atomic counter), open it, read it whole into a buffer of its size and close it,
// as the check does before it loads the song. Prints the bytes read.
//   parallel_read N FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: parallel_read THREADS FILE...\n");
        return 2;
    }
    const unsigned threads = unsigned(std::max(1, std::atoi(argv[1])));
    const size_t count = size_t(argc - 2);
    std::atomic<size_t> next{0};
    std::atomic<unsigned long long> total{0};
    auto work = [&] {
        std::vector<char> bytes;
        unsigned long long mine = 0;
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            const int fd = ::open(argv[i + 2], O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st;
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                bytes.assign(size_t(st.st_size), 0);
                for (size_t at = 0; at < bytes.size();) {
                    const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
                    if (got <= 0) break;
                    at += size_t(got);
                }
                mine += bytes.size();
            }
            ::close(fd);
        }
        total += mine;
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    std::printf("%llu\n", total.load());
    return 0;
}
