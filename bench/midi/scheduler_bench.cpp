// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler's own cost on the playback thread, as a loop's speed (Google
// Benchmark): a dense song (every track a note each 10 ms on channel track mod 16, a
// sustain pedal change each 100 ms) handed to a sink with a 300 ms lead, as the player
// thread hands it (a call each 5 ms), so every message goes through the take-back
// record and the record of what the device holds; and a change of the track mix every
// 100 ms, which takes back what went ahead and releases what the muted track holds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "quilmo/scheduler.h"

// GCC takes the replaced operator delete's free for a mismatch with the new-expression.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of the process, counted so that a run says how many the playback
// thread made once the scheduler was built.
std::atomic<int64_t> g_allocations{0};

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace korvanel::seq;

constexpr int64_t kMs = 1000;
constexpr int64_t kSongMs = 10'000;

Sequence DenseSong(unsigned tracks)
{
    Sequence s;
    s.tracks = uint16_t(tracks);
    for (int64_t ms = 0; ms < kSongMs; ms += 10)
        for (unsigned t = 0; t < tracks; ++t) {
            const uint32_t ch = t & 15, key = 36 + uint32_t(ms / 10 + t) % 60;
            const auto track = uint16_t(t);
            if (ms % 100 == 0)
                s.events.push_back({ms * kMs, 0, 0xB0u | ch | 64u << 8 | (ms % 200 ? 0u : 127u) << 16, 0, 0, track});
            s.events.push_back({ms * kMs, 0, 0x90u | ch | key << 8 | 100u << 16, 0, 0, track});
            s.events.push_back({ms * kMs + 9 * kMs, 0, 0x80u | ch | key << 8, 0, 0, track});
        }
    s.endUs = kSongMs * kMs;
    return s;
}

// Plays what is due at once; a drop keeps nothing.
class LeadSink final : public MessageSink {
public:
    void Short(uint32_t msg, int64_t) override { benchmark::DoNotOptimize(msg); }
    void Long(const uint8_t*, size_t, int64_t) override {}
    int64_t LeadUs() const override { return 300 * kMs; }
    int64_t DropPending() override { return now; }
    int64_t now = 0;
};

void PlayDense(benchmark::State& state)
{
    const Sequence song = DenseSong(unsigned(state.range(0)));
    const bool mixing = state.range(1) != 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        LeadSink sink;
        Scheduler scheduler(song, sink);
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        scheduler.Start(0, 1);
        bool mute = false;
        for (int64_t now = 1; now <= (kSongMs + 2000) * kMs; now += 5 * kMs) {
            sink.now = now;
            if (mixing && now % (100 * kMs) == 1) {
                mute = !mute;
                TrackMix mix;
                mix.muted = {mute};
                scheduler.SetMix(mix, now);
            }
            scheduler.Process(now);
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(scheduler.Ended());
    }
    state.counters["allocs/run"] = double(allocations) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(song.events.size()));
}

}  // namespace

BENCHMARK(PlayDense)->ArgsProduct({{1, 16, 64}, {0, 1}})->ArgNames({"tracks", "mix"})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
