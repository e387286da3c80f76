// SPDX-License-Identifier: GPL-3.0-or-later
// A preload library for the recording benchmark: it times, inside an unchanged
// program (korvanel or korvanel-cli), each received message from the moment the device
// layer hands it to the program's input callback to the moment the program hands it to
// the through output (MIDIOutDirectData). At exit it writes one line per message,
// "IN_NS OUT_NS IN_MESSAGE OUT_MESSAGE DONE_NS", to the file named by KORVANEL_BENCH_LATENCY_OUT.
//
// It wraps midiInOpen (so the program's callback is called through a timing trampoline)
// and MIDIOutDirectData; the real functions are found with dlsym(RTLD_NEXT), or in the
// objects loaded with their own scope (a module opened RTLD_LOCAL) when that finds none. Messages
// are matched in order: through passes every message on, first in, first out.
//
// Threads: the trampoline runs on the MIDI back end's thread, MIDIOutDirectData on the
// program's consumer thread; each side only appends to its own preallocated array.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "interfaces/quilmo.h"
#include "platform/midi.h"

namespace {

constexpr size_t kCapacity = 400'000;  // 6 minutes at 1,000 messages a second

struct Side {
    std::vector<int64_t> ns = std::vector<int64_t>(kCapacity);
    std::vector<uint32_t> message = std::vector<uint32_t>(kCapacity);
    std::atomic<size_t> count{0};

    void Add(uint32_t msg)
    {
        const size_t i = count.fetch_add(1, std::memory_order_relaxed);
        if (i >= kCapacity) return;
        ns[i] =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        message[i] = msg;
    }
};

// Defined before the writer, so they are destroyed after it.
Side g_in;
Side g_out;
Side g_done;  // when each MIDIOutDirectData returned
Side& Done()
{
    return g_done;
}
Side& In()
{
    return g_in;
}
Side& Out()
{
    return g_out;
}

MidiInProc g_programCallback = nullptr;

// The real function behind one of this library's wrappers: the next definition after
// this library in the global scope (the program, or a library it links), or else one in
// an object loaded with a scope of its own (korvanel-cli opens its MIDI part with
// RTLD_LOCAL, so RTLD_NEXT never sees what that module holds or links).
void* FindReal(const char* mangled, void* wrapper)
{
    if (void* fn = dlsym(RTLD_NEXT, mangled); fn && fn != wrapper) return fn;
    struct Search {
        const char* mangled;
        void* wrapper;
        void* found = nullptr;
    } search{mangled, wrapper};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;  // the program: already searched
            void* object = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
            if (!object) return 0;
            void* fn = dlsym(object, s->mangled);
            dlclose(object);
            if (!fn || fn == s->wrapper) return 0;
            s->found = fn;
            return 1;
        },
        &search);
    return search.found;
}

template <class Fn>
Fn Next(const char* mangled, Fn wrapper)
{
    void* fn = FindReal(mangled, reinterpret_cast<void*>(wrapper));
    if (!fn) {
        std::fprintf(stderr, "latency_shim: %s not found in the program or any library it has loaded\n", mangled);
        std::abort();
    }
    return reinterpret_cast<Fn>(fn);
}

void Trampoline(HMIDIIN handle, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2)
{
    if (msg == MIM_DATA) In().Add(uint32_t(param1));
    g_programCallback(handle, msg, instance, param1, param2);
}

void Write(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    const size_t in = std::min(In().count.load(), kCapacity), out = std::min(Out().count.load(), kCapacity);
    std::fprintf(f, "# in %zu out %zu\n", in, out);
    for (size_t i = 0; i < std::min(in, out); ++i)
        std::fprintf(f, "%lld %lld %08X %08X %lld\n", (long long)In().ns[i], (long long)Out().ns[i],
                     unsigned(In().message[i]), unsigned(Out().message[i]), (long long)g_done.ns[i]);
    std::fclose(f);
}

struct Writer {
    ~Writer()
    {
        if (const char* path = std::getenv("KORVANEL_BENCH_LATENCY_OUT")) Write(path);
    }
} g_writer;

}  // namespace

// For a benchmark that runs the program in its own process: writes the pairs so far.
extern "C" __attribute__((visibility("default"))) void KorvanelLatencyShimWrite(const char* path)
{
    Write(path);
}

MMRESULT midiInOpen(HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance, uint32_t flags)
{
    using OpenFn = MMRESULT (*)(HMIDIIN*, uint32_t, MidiInProc, uintptr_t, uint32_t);
    static const auto real = Next<OpenFn>("_Z10midiInOpenPP12MidiInDevicejPFvS0_jmmmEmj", &midiInOpen);
    g_programCallback = callback;
    return real(handle, id, callback ? &Trampoline : nullptr, instance, flags);
}

void MIDIOutDirectData(uint8_t status, uint8_t data1, uint8_t data2)
{
    using DataFn = void (*)(uint8_t, uint8_t, uint8_t);
    static const auto real = Next<DataFn>("_Z17MIDIOutDirectDatahhh", &MIDIOutDirectData);
    Out().Add(uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16);
    real(status, data1, data2);
    Done().Add(0);
}
