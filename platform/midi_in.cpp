// SPDX-License-Identifier: GPL-3.0-or-later
// Input devices: the system's MIDI output ports that we read from (midi_backend.h: on
// JACK a connection into our one port "in", on ALSA a port "in" of a client of our own).
//
// Threads: the back end's thread (the JACK client's dispatcher, or RtMidi's ALSA input
// thread) delivers, and so calls the user's MidiInProc with MIM_DATA and MIM_LOST.
// MIM_OPEN and MIM_CLOSE are called on the thread that opens or closes. Time stamps are
// when the message arrived, counted from midiInStart: on JACK from the message's own
// frame, on ALSA from the monotonic clock when RtMidi hands it over.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "platform/midi_backend.h"
#include "platform/midi_internal.h"
#include "platform/midi_message.h"

struct MidiInDevice {
    std::unique_ptr<korvanel::midi::InPort> port;
    MidiInProc callback = nullptr;
    uintptr_t instance = 0;
    std::atomic<bool> started{false};
    std::atomic<int64_t> startNs{0};
    std::atomic<uint64_t> droppedAtStart{0};  // the port's count of lost messages then
};

namespace korvanel::midi {
namespace {

std::mutex g_openMutex;
std::set<MidiInDevice*> g_open;  // live handles, so a stale one is refused, not used

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MidiInDevice* Live(HMIDIIN handle)
{
    std::lock_guard lock(g_openMutex);
    return handle && g_open.count(handle) != 0 ? handle : nullptr;
}

// Runs on the back end's thread.
void OnMessage(void* user, const uint8_t* data, size_t size, int64_t steadyNs)
{
    auto* device = static_cast<MidiInDevice*>(user);
    if (!data) {
        device->callback(device, MIM_LOST, device->instance, 0, 0);
        return;
    }
    if (!device->started.load(std::memory_order_acquire)) return;
    const int64_t startNs = device->startNs.load(std::memory_order_acquire);
    // On JACK a message is stamped with the time of its frame, and a cycle is processed
    // after its frames' time: one sent in the cycle under way at the start can be
    // stamped a little before it. Only what is stamped more than a long period (20 ms)
    // before the start was played before it; the rest counts from 0.
    constexpr int64_t kCycleNs = 20'000'000;
    if (steadyNs < startNs - kCycleNs) return;  // arrived before the start
    const auto packed = PackInputMessage(data, size);
    if (!packed) return;
    const int64_t elapsedMs = std::max<int64_t>(0, steadyNs - startNs) / 1'000'000;
    device->callback(device, MIM_DATA, device->instance, *packed, static_cast<uint32_t>(elapsedMs));
}

}  // namespace
}  // namespace korvanel::midi

using namespace korvanel::midi;

uint32_t midiInGetNumDevs()
{
    return static_cast<uint32_t>(InputPorts().size());
}

MMRESULT midiInGetDevName(uint32_t id, std::string& name)
{
    name.clear();
    const auto ports = InputPorts();
    if (id >= ports.size())
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI input device " + std::to_string(id) + ".");
    name = ports[id].name;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(HMIDIIN* handle, uint32_t id, MidiInProc callback, uintptr_t instance, uint32_t flags)
{
    ClearErrorDetail();
    if (!handle) return Fail(MMSYSERR_INVALPARAM, "No place for the input handle was given.");
    *handle = nullptr;
    if (!callback || (flags != CALLBACK_FUNCTION && flags != 0))
        return Fail(MMSYSERR_INVALPARAM, "Input devices deliver their messages to a callback function only.");
    const auto ports = InputPorts();
    const Backend backend = CurrentBackend();
    if (id >= ports.size()) {
        if (backend == Backend::None) return Fail(MMSYSERR_NODRIVER, NoBackendReason());
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI input device " + std::to_string(id) + ".");
    }
    auto device = std::make_unique<MidiInDevice>();
    device->callback = callback;
    device->instance = instance;
    MMRESULT code = MMSYSERR_NODRIVER;
    device->port = backend == Backend::Jack ? jackmidi::OpenIn(ports[id].name, &OnMessage, device.get(), code)
                                            : alsa::OpenIn(ports[id].name, &OnMessage, device.get(), code);
    if (!device->port) return code;
    MidiInDevice* raw = device.release();
    {
        std::lock_guard lock(g_openMutex);
        g_open.insert(raw);
    }
    *handle = raw;
    callback(raw, MIM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle)
{
    if (!Live(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    handle->droppedAtStart.store(handle->port->Dropped(), std::memory_order_relaxed);
    handle->startNs.store(NowNs(), std::memory_order_release);
    handle->started.store(true, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle)
{
    if (!Live(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    handle->started.store(false, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle)
{
    // No long buffers are ever queued, so a reset is a stop.
    return midiInStop(handle);
}

MMRESULT midiInCheck(HMIDIIN handle)
{
    if (!Live(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    const std::string lost = handle->port->Lost();
    if (!lost.empty()) return Fail(MMSYSERR_NODRIVER, lost);
    ClearErrorDetail();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInGetDropped(HMIDIIN handle, uint64_t* count)
{
    if (!Live(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    if (!count) return Fail(MMSYSERR_INVALPARAM, "No place for the count was given.");
    *count = handle->port->Dropped() - handle->droppedAtStart.load(std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle)
{
    {
        std::lock_guard lock(g_openMutex);
        if (!handle || g_open.erase(handle) == 0) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    }
    std::unique_ptr<MidiInDevice> device(handle);
    device->started.store(false, std::memory_order_release);
    // The port's destructor waits for a delivery under way, so none runs after this line.
    device->port.reset();
    device->callback(device.get(), MIM_CLOSE, device->instance, 0, 0);
    return MMSYSERR_NOERROR;
}
