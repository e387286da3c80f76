// SPDX-License-Identifier: GPL-3.0-or-later
// Times the detail listing of a file, in process: the load (for reference), the whole
// listing into one buffer (what the dialog does), the listing streamed in chunks (what
// korvanel-cli list does), and a plain snprintf listing, whose bytes the fast one must
// equal. Best of REPEATS runs each.
//
//   listing_bench FILE [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/listing/printf_listing.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "sarbelin/listing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Loads one MIDI file into a CSong, then renders its listing along each path in turn and prints
// the times. The whole-buffer and streamed runs go through Best, while the load and the snprintf
// rendering are timed once. Line and byte counts leave the timed lambdas through captured
// variables, and these feed both the report and the exit status.
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Keeps the smallest time, as the run least disturbed by other work on the machine. The start
// value exceeds any real time, so the first run replaces it; with repeats below 1 it would come
// back unchanged.
template <class F>
double Best(int repeats, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, Ms(t0, Clock::now()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: listing_bench FILE [REPEATS]\n");
        return 2;
    }
    const std::string path = argv[1];
    // Zero, a negative number or text without digits becomes 1, so Best has at least one run.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<uint8_t> bytes;
    std::string error;
    const auto t0 = Clock::now();
    if (!korvanel::ReadFileBytes(path, bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    CSong song;
    korvanel::ReadSong(bytes, song);
    // The load time covers both reading the bytes and parsing them.
    const double loadMs = Ms(t0, Clock::now());
    size_t events = 0;
    for (const auto& track : song.m_arrTracks) events += track->m_arrEvents.size();

    size_t lines = 0, size = 0;
    const double wholeMs = Best(repeats, [&] {
        const korvanel::Listing listing = korvanel::BuildListing(path, song);
        lines = listing.LineCount();
        size = listing.LogBytes().size();
    });
    size_t streamed = 0;
    const double streamMs = Best(repeats, [&] {
        // Best calls this lambda repeatedly; without the reset the count would add up over the
        // runs and no longer match size.
        streamed = 0;
        korvanel::StreamListing(path, song, [&](const korvanel::Listing& chunk) {
            streamed += chunk.LogBytes().size();
            return true;
        });
    });

    const auto p0 = Clock::now();
    const std::string reference = PrintfListing(path, song);
    const double printfMs = Ms(p0, Clock::now());
    const korvanel::Listing listing = korvanel::BuildListing(path, song);
    const auto log = listing.LogBytes();
    // Sizes are compared first, so memcmp never reads past the shorter buffer.
    const bool same = reference.size() == log.size() && std::memcmp(reference.data(), log.data(), log.size()) == 0;

    std::printf("file %s: %zu bytes, %zu events, load %.1f ms\n", path.c_str(), bytes.size(), events, loadMs);
    std::printf("listing, whole buffer: %.1f ms (%zu lines, %zu bytes, %.1f ns a line)\n", wholeMs, lines, size,
                wholeMs * 1e6 / double(lines));
    std::printf("listing, streamed in chunks: %.1f ms (%zu bytes)\n", streamMs, streamed);
    std::printf("listing with snprintf: %.1f ms; bytes identical to it: %s\n", printfMs, same ? "yes" : "NO");
    // The streamed listing is checked by its byte count only, the whole one byte for byte. Status
    // 2 is kept for usage and read errors.
    return same && streamed == size ? 0 : 1;
}
