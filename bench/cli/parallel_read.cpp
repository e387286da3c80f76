// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline for korvanel-cli check --jobs N: N threads that each take the next file
// (one atomic counter), open it, read it whole into a buffer of its size and close it,
// as the check does before it loads the song. Prints the bytes read. The names come from
// the command line, from a file of names (one a line), or from a folder read here (its
// .mid files in the shell's order), to show what the names cost on the command line.
//   parallel_read N FILE...
//   parallel_read N --names LIST
//   parallel_read N --dir FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> NamesFromFile(const char* list)
{
    std::vector<std::string> names;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(std::move(line));
    return names;
}

std::vector<std::string> NamesFromFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mid") == 0) names.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: parallel_read THREADS FILE... | --names LIST | --dir FOLDER\n");
        return 2;
    }
    const unsigned threads = unsigned(std::max(1, std::atoi(argv[1])));
    std::vector<std::string> given;
    const std::string how = argv[2];
    if (argc == 4 && how == "--names") given = NamesFromFile(argv[3]);
    if (argc == 4 && how == "--dir") given = NamesFromFolder(argv[3]);
    std::vector<const char*> paths;
    if (!given.empty()) {
        for (const std::string& name : given) paths.push_back(name.c_str());
    } else if (how == "--names" || how == "--dir") {
        std::fprintf(stderr, "parallel_read: no names in %s\n", argc == 4 ? argv[3] : "(nothing)");
        return 2;
    } else {
        paths.assign(argv + 2, argv + argc);
    }
    const size_t count = paths.size();
    std::atomic<size_t> next{0};
    std::atomic<unsigned long long> total{0};
    auto work = [&] {
        std::vector<char> bytes;
        unsigned long long mine = 0;
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            const int fd = ::open(paths[i], O_RDONLY | O_CLOEXEC);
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
