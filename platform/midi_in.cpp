// Input devices: the system's MIDI output ports that we read from, each opened as a
// port "in" of a client of our own.
//
// Threads: the RtMidi callback, and so the user's MidiInProc with MIM_DATA, runs on the
// back end's thread (JACK's process thread, or RtMidi's ALSA input thread). MIM_OPEN and
// MIM_CLOSE are called on the thread that opens or closes. Time stamps come from the
// monotonic clock at the moment the back end hands the message over, counted from
// midiInStart: RtMidi's own deltas count from the port's first message, not from the
// start, and summing them would add up their rounding.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "platform/midi_internal.h"
#include "platform/midi_message.h"

struct MidiInDevice {
    std::unique_ptr<korvanel::midi::RtIn> port;
    MidiInProc callback = nullptr;
    uintptr_t instance = 0;
    std::atomic<bool> started{false};
    std::atomic<int64_t> startNs{0};
};

namespace korvanel::midi {
namespace {

std::mutex g_openMutex;
std::set<MidiInDevice*> g_open;  // live handles, so a stale one is refused, not used

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsOpen(MidiInDevice* device)
{
    std::lock_guard lock(g_openMutex);
    return device && g_open.count(device) != 0;
}

// Runs on the back end's thread.
void OnRtMessage(double, std::vector<unsigned char>* message, void* user)
{
    auto* device = static_cast<MidiInDevice*>(user);
    if (!message || !device->started.load(std::memory_order_acquire)) return;
    const auto packed = PackInputMessage(message->data(), message->size());
    if (!packed) return;
    const int64_t elapsedMs = (NowNs() - device->startNs.load(std::memory_order_acquire)) / 1'000'000;
    device->callback(device, MIM_DATA, device->instance, *packed,
                     static_cast<uint32_t>(elapsedMs < 0 ? 0 : elapsedMs));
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
    if (id >= ports.size()) return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI input device " + std::to_string(id) + ".");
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
    if (id >= ports.size()) {
        if (CurrentBackend() == Backend::None) return Fail(MMSYSERR_NODRIVER, NoBackendReason());
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI input device " + std::to_string(id) + ".");
    }
    auto device = std::make_unique<MidiInDevice>();
    device->callback = callback;
    device->instance = instance;
    device->port = NewRtIn();
    if (!device->port) return MMSYSERR_NODRIVER;
    RtMidiIn& rt = *device->port->rt;
    const int rtIndex = FindPort(rt, ports[id].name);
    if (rtIndex < 0) return Fail(MMSYSERR_BADDEVICEID, "The MIDI input \"" + ports[id].name + "\" has gone away.");
    try {
        rt.ignoreTypes(true, true, true);  // sysex, timing, active sensing: see platform/midi.h
        rt.setCallback(OnRtMessage, device.get());
        rt.openPort(static_cast<unsigned>(rtIndex), "in");
    } catch (const RtMidiError& e) {
        return Fail(MMSYSERR_ALLOCATED, "The MIDI input \"" + ports[id].name + "\" cannot be opened: " + e.getMessage());
    }
    if (!rt.isPortOpen())
        return Fail(MMSYSERR_ALLOCATED, "The MIDI input \"" + ports[id].name + "\" cannot be opened: " + device->port->lastError);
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
    if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    handle->startNs.store(NowNs(), std::memory_order_release);
    handle->started.store(true, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle)
{
    if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    handle->started.store(false, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle)
{
    // No long buffers are ever queued, so a reset is a stop.
    return midiInStop(handle);
}

MMRESULT midiInClose(HMIDIIN handle)
{
    {
        std::lock_guard lock(g_openMutex);
        if (!handle || g_open.erase(handle) == 0) return Fail(MMSYSERR_INVALHANDLE, "The MIDI input is not open.");
    }
    std::unique_ptr<MidiInDevice> device(handle);
    device->started.store(false, std::memory_order_release);
    // Destroying the client waits for a callback that is running (JACK closes its
    // client, RtMidi's ALSA thread is joined), so none runs after this line.
    device->port.reset();
    device->callback(device.get(), MIM_CLOSE, device->instance, 0, 0);
    return MMSYSERR_NOERROR;
}
