// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the SMF codec beside two references, in one run over the same files:
//  - a plain pass over the file's bytes in memory (the limit for any reader);
//  - load (ReadSong) and save (WriteSong) in a fresh process, as when the program
//    opens a file (best of 3 processes), with that process's peak memory;
//  - load and save again in this process, best of 5 ("warm": memory reused);
//  - midicsv, which parses every event on its way to text (whole process, wall time).
//
//   smf_bench --header                    the Markdown table's header
//   smf_bench FILE...                     a table row per file
//   smf_bench --cold FILE                 (child mode, used by the above)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double BestSeconds(int runs, F&& f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct ChildResult {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

ChildResult RunChild(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildResult result;
    pid_t pid;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.maxRssKb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

bool Load(const char* path, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (korvanel::ReadFileBytes(path, bytes, error)) return true;
    std::fprintf(stderr, "smf_bench: %s\n", error.c_str());
    return false;
}

long MaxRssKb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A fresh process loads the file once and saves it once, as korvanel-cli resave does:
// memory comes fresh from the system, as when the program opens a file. Prints
// "LOAD_S SAVE_S BYTES_PEAK_KB LOAD_PEAK_KB SAVE_PEAK_KB".
int Cold(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!Load(path, bytes)) return 2;
    const long bytesPeak = MaxRssKb();
    CSong song;
    const auto t0 = Clock::now();
    if (korvanel::ReadSong(bytes, song).code != korvanel::kLoadHeaderOk) return 1;
    const auto t1 = Clock::now();
    const long loadPeak = MaxRssKb();
    bytes = {};
    const auto t2 = Clock::now();
    const std::vector<uint8_t> written = korvanel::WriteSong(song);
    const auto t3 = Clock::now();
    std::printf("%.6f %.6f %ld %ld %ld\n", std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t3 - t2).count(), bytesPeak, loadPeak, MaxRssKb());
    return written.empty() ? 1 : 0;
}

struct ColdResult {
    double load = 1e9, save = 1e9;
    long bytesPeakKb = 0, loadPeakKb = 0, savePeakKb = 0;
};

ColdResult RunCold(const std::string& self, const char* path, int runs)
{
    ColdResult best;
    for (int r = 0; r < runs; ++r) {
        const std::string command = "'" + self + "' --cold '" + path + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) break;
        double load, save;
        long bytesPeak, loadPeak, savePeak;
        const int n = std::fscanf(pipe, "%lf %lf %ld %ld %ld", &load, &save, &bytesPeak, &loadPeak, &savePeak);
        ::pclose(pipe);
        if (n != 5) break;
        best.load = std::min(best.load, load);
        best.save = std::min(best.save, save);
        best.bytesPeakKb = std::max(best.bytesPeakKb, bytesPeak);
        best.loadPeakKb = std::max(best.loadPeakKb, loadPeak);
        best.savePeakKb = std::max(best.savePeakKb, savePeak);
    }
    return best;
}

size_t CountEvents(const CSong& song)
{
    size_t n = 0;
    for (const auto& t : song.m_arrTracks) n += t->m_arrEvents.size();
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0) return Cold(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: smf_bench --header | FILE...\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--header") == 0) {
        std::printf(
            "| file | MB | events | plain pass s | vector sum s | load s | save s | warm load s | warm save s | "
            "midicsv s | load / plain | save / plain | peak MB: bytes only | load | load+save | midicsv |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        return 0;
    }
    const std::string self = argv[0];
    const int files = argc - 1;

    // Child processes first, while this process is still small: a child's peak counts
    // the memory of the parent it was forked from until it executes its program.
    std::vector<ChildResult> midicsv(files);
    std::vector<ColdResult> cold(files);
    for (int i = 0; i < files; ++i) {
        const char* path = argv[i + 1];
        for (int r = 0; r < 3; ++r) {
            ChildResult c = RunChild({"midicsv", path, "/dev/null"});
            if (r == 0 || c.seconds < midicsv[i].seconds) midicsv[i] = c;
        }
        cold[i] = RunCold(self, path, 3);
    }

    for (int i = 0; i < files; ++i) {
        const char* path = argv[i + 1];
        std::vector<uint8_t> bytes;
        if (!Load(path, bytes)) return 2;

        // The limit: look at every byte once, in order, as any reader must. Two forms:
        // a serial pass whose every step depends on the byte before (a running hash, as
        // a parser's state does), and a sum the compiler vectorises (memory bandwidth).
        volatile uint64_t sink = 0;
        const double plain = BestSeconds(10, [&] {
            uint64_t hash = 0xcbf29ce484222325ULL;
            for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ULL;
            sink = hash;
        });
        const double vector = BestSeconds(10, [&] {
            uint64_t sum = 0;
            for (uint8_t b : bytes) sum += b;
            sink = sum;
        });

        // Each load into a new song, on memory fresh from the system as in the program;
        // freeing the song is not timed.
        size_t events = 0;
        double load = 1e9;
        for (int r = 0; r < 5; ++r) {
            auto song = std::make_unique<CSong>();
            const auto start = Clock::now();
            const auto outcome = korvanel::ReadSong(bytes, *song);
            load = std::min(load, std::chrono::duration<double>(Clock::now() - start).count());
            if (outcome.code != korvanel::kLoadHeaderOk) std::fprintf(stderr, "load failed: %d\n", outcome.code);
            events = CountEvents(*song);
        }
        CSong song;
        korvanel::ReadSong(bytes, song);
        bytes = {};
        double save = 1e9;
        for (int r = 0; r < 5; ++r) {
            const auto start = Clock::now();
            const std::vector<uint8_t> written = korvanel::WriteSong(song);
            save = std::min(save, std::chrono::duration<double>(Clock::now() - start).count());
            if (written.size() < 14) std::fprintf(stderr, "save failed\n");
        }

        const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
        std::printf(
            "| %s | %.1f | %zu | %.4f | %.4f | %.4f | %.4f | %.4f | %.4f | %.3f%s | %.1fx | %.1fx | %.1f | %.1f | "
            "%.1f | %.1f |\n",
            name, double(std::filesystem::file_size(path)) / 1048576.0, events, plain, vector, cold[i].load,
            cold[i].save, load, save, midicsv[i].seconds, midicsv[i].status == 0 ? "" : " (failed)",
            cold[i].load / plain, cold[i].save / plain, cold[i].bytesPeakKb / 1024.0, cold[i].loadPeakKb / 1024.0,
            cold[i].savePeakKb / 1024.0, midicsv[i].maxRssKb / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
