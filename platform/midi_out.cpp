// SPDX-License-Identifier: GPL-3.0-or-later
// Output devices: 0 is the built-in synthesizer, 1, 2, ... the system's MIDI input ports
// we write to (midi_backend.h: on JACK a connection of our one port "out", on ALSA a
// port "out" of a client of our own).
//
// Threads: any thread may send. The open-handle set's lock only finds a device and
// hands out a share of it, so a close on another thread cannot free it under a caller;
// each device orders its own calls (a port in its back end, the others by a lock of
// their own), and no lock is held while a send waits for room in a queue: an output
// that cannot take messages holds up no other output.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/midi_backend.h"
#include "platform/midi_internal.h"
#include "platform/midi_message.h"
#include "platform/synth.h"
#include "platform/synth_schedule.h"
#include "platform/steady_clock.h"

using namespace korvanel::midi;

struct MidiOutDevice {
    virtual ~MidiOutDevice() = default;
    virtual MMRESULT Send(const uint8_t* data, size_t size, int64_t dueUs) = 0;
    virtual int64_t LeadUs() const { return 0; }
    virtual int64_t ClockUs() { return SteadyClockUs(); }
    // Returns the ClockUs() time before which every timed message has been sent.
    virtual int64_t DropPending() { return ClockUs(); }
};

namespace korvanel::midi {
namespace {

constexpr const char* kSynthName = "Built-in synthesizer (TimGM6mb)";

// An open device and how its calls are ordered.
struct OpenDevice {
    OpenDevice(std::unique_ptr<MidiOutDevice> d, bool own) : device(std::move(d)), ordersItself(own) {}
    std::unique_ptr<MidiOutDevice> device;
    bool ordersItself;  // a port: its back end orders its calls
    std::mutex mutex;   // the others: one call at a time
};

std::mutex g_openMutex;  // held only to find a device
std::unordered_map<MidiOutDevice*, std::shared_ptr<OpenDevice>> g_open;

// The synthesizer with its audio output is made at its first open and kept for the
// rest of the run, so its audio client ("Korvanel synth" on JACK) keeps its name and
// the connections made to it; once its JACK server has gone, the next open makes the
// client anew.
std::mutex g_synthMutex;
std::shared_ptr<BuiltinSynth> g_synth;
std::string g_soundFont;  // empty: kSoundFontPath

std::shared_ptr<BuiltinSynth> OpenSynth(std::string& error)
{
    std::lock_guard lock(g_synthMutex);
    if (g_synth && g_synth->AudioLost().empty()) return g_synth;
    if (g_synth) {
        // Its JACK server went away: the same synth plays through a new client of the
        // server there now (or the first sound server that answers).
        if (!g_synth->StartAudio(error, JackServerRunning())) return nullptr;
        return g_synth;
    }
    std::shared_ptr<BuiltinSynth> synth =
        BuiltinSynth::Create(error, g_soundFont.empty() ? kSoundFontPath : g_soundFont);
    if (!synth || !synth->StartAudio(error, JackServerRunning())) return nullptr;
    g_synth = synth;
    return synth;
}

// Timed messages go to a schedule of the device's own, on the synth's sample clock; it is
// made at the first timed use (without one, for want of memory, they go at once).
struct SynthDevice final : MidiOutDevice {
    std::shared_ptr<BuiltinSynth> synth;
    std::unique_ptr<SynthSchedule> timed;  // after synth: goes first
    std::once_flag timedOnce;
    SynthSchedule* Timed()
    {
        std::call_once(timedOnce, [this] { timed = synth->OpenSchedule(); });
        return timed.get();
    }
    MMRESULT Send(const uint8_t* data, size_t size, int64_t dueUs) override
    {
        if (const std::string lost = synth->AudioLost(); !lost.empty()) return Fail(MMSYSERR_NODRIVER, lost);
        if (dueUs > 0 && Timed()) {
            if (!timed->SendAt(data, size, dueUs))
                return Fail(MMSYSERR_ERROR,
                            "The built-in synthesizer took no message for a second: its audio output "
                            "has stopped.");
            return MMSYSERR_NOERROR;
        }
        synth->Send(data, size);
        return MMSYSERR_NOERROR;
    }
    int64_t LeadUs() const override { return kSynthLeadUs; }
    int64_t ClockUs() override { return synth->ClockUs(); }
    int64_t DropPending() override { return Timed() ? timed->DropPending() : synth->ClockUs(); }
};

struct PortDevice final : MidiOutDevice {
    std::unique_ptr<OutPort> port;
    MMRESULT Send(const uint8_t* data, size_t size, int64_t dueUs) override { return port->Send(data, size, dueUs); }
    int64_t LeadUs() const override { return port->LeadUs(); }
    int64_t ClockUs() override { return port->ClockUs(); }
    int64_t DropPending() override { return port->DropPending(); }
};

std::shared_ptr<OpenDevice> Find(HMIDIOUT handle)
{
    std::lock_guard lock(g_openMutex);
    const auto it = g_open.find(handle);
    return it == g_open.end() ? nullptr : it->second;
}

bool IsOpen(MidiOutDevice* device)
{
    return device && Find(device);
}

// Calls f with the device, ordered as the device needs.
template <class F>
auto Call(OpenDevice& open, F&& f)
{
    if (open.ordersItself) return f(*open.device);
    std::lock_guard lock(open.mutex);
    return f(*open.device);
}

MMRESULT Register(std::unique_ptr<MidiOutDevice> device, HMIDIOUT* handle, bool ordersItself = false)
{
    MidiOutDevice* raw = device.get();
    auto open = std::make_shared<OpenDevice>(std::move(device), ordersItself);
    std::lock_guard lock(g_openMutex);
    g_open.emplace(raw, std::move(open));
    *handle = raw;
    return MMSYSERR_NOERROR;
}

MMRESULT SendBytes(HMIDIOUT handle, const uint8_t* data, size_t size, int64_t dueUs)
{
    const std::shared_ptr<OpenDevice> open = Find(handle);
    if (!open) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
    return Call(*open, [&](MidiOutDevice& d) { return d.Send(data, size, dueUs); });
}

MMRESULT SendShort(HMIDIOUT handle, uint32_t msg, int64_t dueUs)
{
    uint8_t bytes[3];
    const size_t size = UnpackShortMessage(msg, bytes);
    if (size == 0) {
        if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        return Fail(MMSYSERR_INVALPARAM, "That is not a short MIDI message.");
    }
    return SendBytes(handle, bytes, size, dueUs);
}

MMRESULT SendLong(HMIDIOUT handle, const uint8_t* data, size_t size, int64_t dueUs)
{
    if (!data || size == 0) {
        if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        return Fail(MMSYSERR_INVALPARAM, "An empty message cannot be sent.");
    }
    return SendBytes(handle, data, size, dueUs);
}

}  // namespace
}  // namespace korvanel::midi

uint32_t midiOutGetNumDevs()
{
    return 1 + static_cast<uint32_t>(OutputPorts().size());
}

MMRESULT midiOutGetDevName(uint32_t id, std::string& name)
{
    name.clear();
    if (id == 0) {
        name = kSynthName;
        return MMSYSERR_NOERROR;
    }
    const auto ports = OutputPorts();
    if (id - 1 >= ports.size())
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(id) + ".");
    name = ports[id - 1].name;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t id)
{
    ClearErrorDetail();
    if (!handle) return Fail(MMSYSERR_INVALPARAM, "No place for the output handle was given.");
    *handle = nullptr;
    if (id == 0) {
        auto device = std::make_unique<SynthDevice>();
        std::string error;
        device->synth = OpenSynth(error);
        if (!device->synth) return Fail(MMSYSERR_NODRIVER, error);
        return Register(std::move(device), handle);
    }
    const auto ports = OutputPorts();
    const Backend backend = CurrentBackend();
    if (id - 1 >= ports.size()) {
        if (backend == Backend::None) return Fail(MMSYSERR_NODRIVER, NoBackendReason());
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(id) + ".");
    }
    auto device = std::make_unique<PortDevice>();
    MMRESULT code = MMSYSERR_NODRIVER;
    // On JACK the open returns only once the connection carries messages, so that what
    // a caller sends right after it (the first beat of the rhythm machine) arrives.
    device->port = backend == Backend::Jack ? jackmidi::OpenOut(ports[id - 1].name, code)
                                            : alsa::OpenOut(ports[id - 1].name, code);
    if (!device->port) return code;
    return Register(std::move(device), handle, true);
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t msg)
{
    return SendShort(handle, msg, 0);
}

MMRESULT midiOutShortMsgAt(HMIDIOUT handle, uint32_t msg, int64_t dueUs)
{
    return SendShort(handle, msg, dueUs > 0 ? dueUs : 1);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, const uint8_t* data, size_t size)
{
    return SendLong(handle, data, size, 0);
}

MMRESULT midiOutLongMsgAt(HMIDIOUT handle, const uint8_t* data, size_t size, int64_t dueUs)
{
    return SendLong(handle, data, size, dueUs > 0 ? dueUs : 1);
}

int64_t midiOutGetLeadTime(HMIDIOUT handle)
{
    const std::shared_ptr<OpenDevice> open = Find(handle);
    return open ? Call(*open, [](MidiOutDevice& d) { return d.LeadUs(); }) : 0;
}

int64_t midiOutClockUs(HMIDIOUT handle)
{
    const std::shared_ptr<OpenDevice> open = Find(handle);
    return open ? Call(*open, [](MidiOutDevice& d) { return d.ClockUs(); }) : 0;
}

MMRESULT midiOutDropTimed(HMIDIOUT handle)
{
    int64_t sentBefore = 0;
    return midiOutDropTimedAt(handle, &sentBefore);
}

MMRESULT midiOutDropTimedAt(HMIDIOUT handle, int64_t* sentBeforeUs)
{
    const std::shared_ptr<OpenDevice> open = Find(handle);
    if (!open) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
    const int64_t sentBefore = Call(*open, [](MidiOutDevice& d) { return d.DropPending(); });
    if (sentBeforeUs) *sentBeforeUs = sentBefore;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle)
{
    {
        const std::shared_ptr<OpenDevice> open = Find(handle);
        if (!open) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        Call(*open, [](MidiOutDevice& d) { return d.DropPending(); });
    }
    for (uint8_t channel = 0; channel < 16; ++channel) {
        const uint8_t status = static_cast<uint8_t>(0xB0 | channel);
        const uint8_t allNotesOff[3] = {status, 123, 0};
        const uint8_t allSoundOff[3] = {status, 120, 0};
        if (MMRESULT r = SendBytes(handle, allNotesOff, 3, 0)) return r;
        if (MMRESULT r = SendBytes(handle, allSoundOff, 3, 0)) return r;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    std::shared_ptr<OpenDevice> open;
    {
        std::lock_guard lock(g_openMutex);
        const auto it = g_open.find(handle);
        if (it == g_open.end()) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        open = std::move(it->second);
        g_open.erase(it);
    }
    // No new caller can reach the device any more; it closes as it goes, here or, when
    // a call on another thread is still under way, as that call ends (a JACK output
    // first waits until what it sent has reached its destination).
    open.reset();
    return MMSYSERR_NOERROR;
}

void midiSetSoundFont(const std::string& path)
{
    std::lock_guard lock(korvanel::midi::g_synthMutex);
    korvanel::midi::g_soundFont = path;
}
