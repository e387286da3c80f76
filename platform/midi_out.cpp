// Output devices: 0 is the built-in synthesizer, 1, 2, ... the system's MIDI input ports
// we write to, each opened as a port "out" of a client of our own.
//
// Threads: any thread may send; sends are serialised (RtMidi's JACK output is a
// single-writer ring buffer) by the lock that also keeps a closing device alive.
#include <mutex>
#include <optional>
#include <set>

#include "platform/midi_internal.h"
#include "platform/midi_message.h"
#include "platform/synth.h"

using namespace korvanel::midi;

struct MidiOutDevice {
    virtual ~MidiOutDevice() = default;
    virtual MMRESULT Send(const uint8_t* data, size_t size) = 0;
};

namespace korvanel::midi {
namespace {

constexpr const char* kSynthName = "Built-in synthesizer (TimGM6mb)";
// Far above a JACK period (at most some 50 ms) and the few periods a busy server may
// take to switch graphs; reached only when the connection failed or the server is stuck.
constexpr std::chrono::milliseconds kJackConnectTimeout{1000};
// Bounds each wait for two JACK cycles at a close: 10 ms at the usual settings, some
// 100 ms at the largest.
constexpr std::chrono::milliseconds kJackCloseTimeout{500};

std::mutex g_openMutex;
std::set<MidiOutDevice*> g_open;

// The synthesizer with its audio output is shared by every handle of device 0 (a file
// playing while the rhythm machine runs) and goes when the last one closes.
std::mutex g_synthMutex;
std::weak_ptr<BuiltinSynth> g_synth;
std::string g_soundFont;  // empty: kSoundFontPath

std::shared_ptr<BuiltinSynth> OpenSynth(std::string& error)
{
    std::lock_guard lock(g_synthMutex);
    if (auto synth = g_synth.lock()) return synth;
    std::shared_ptr<BuiltinSynth> synth = BuiltinSynth::Create(error, g_soundFont.empty() ? kSoundFontPath : g_soundFont);
    if (!synth || !synth->StartAudio(error, JackServerRunning())) return nullptr;
    g_synth = synth;
    return synth;
}

struct SynthDevice final : MidiOutDevice {
    std::shared_ptr<BuiltinSynth> synth;
    MMRESULT Send(const uint8_t* data, size_t size) override
    {
        synth->Send(data, size);
        return MMSYSERR_NOERROR;
    }
};

struct PortDevice final : MidiOutDevice {
    std::unique_ptr<RtOut> port;
    bool jack = false;
    bool sent = false;           // JACK: whether, and in which cycle, the last message went;
    uint32_t lastSentFrame = 0;  // sends are serialised by the open list's lock

    ~PortDevice() override
    {
        if (!jack || !port) return;
        // What was sent last (the silencing before a close) must arrive before the port goes.
        if (sent) JackWaitCycles(lastSentFrame, kJackCloseTimeout);
        // RtMidi frees its JACK output's ring buffer before it stops the client, while the
        // process callback may still be reading it. Closed first, the port keeps the
        // callbacks of the following cycles away from the buffer; the wait outlasts one
        // that was already under way.
        try {
            port->rt->closePort();
        } catch (const RtMidiError&) {
        }
        JackWaitCycles(JackCycleFrame(), kJackCloseTimeout);
    }
    MMRESULT Send(const uint8_t* data, size_t size) override
    {
        try {
            port->lastError.clear();
            port->rt->sendMessage(data, size);
        } catch (const RtMidiError& e) {
            return Fail(MMSYSERR_ERROR, "The MIDI output refused a message: " + e.getMessage());
        }
        if (!port->lastError.empty()) return Fail(MMSYSERR_ERROR, "The MIDI output refused a message: " + port->lastError);
        if (jack) {
            sent = true;
            lastSentFrame = JackCycleFrame();
        }
        return MMSYSERR_NOERROR;
    }
};

bool IsOpen(MidiOutDevice* device)
{
    std::lock_guard lock(g_openMutex);
    return device && g_open.count(device) != 0;
}

MMRESULT Register(std::unique_ptr<MidiOutDevice> device, HMIDIOUT* handle)
{
    MidiOutDevice* raw = device.release();
    std::lock_guard lock(g_openMutex);
    g_open.insert(raw);
    *handle = raw;
    return MMSYSERR_NOERROR;
}

MMRESULT SendBytes(HMIDIOUT handle, const uint8_t* data, size_t size)
{
    // The open list's lock is held while sending so that a close on another thread
    // cannot free the device under us.
    std::lock_guard lock(g_openMutex);
    if (!handle || g_open.count(handle) == 0) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
    return handle->Send(data, size);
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
    if (id - 1 >= ports.size()) return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(id) + ".");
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
    if (id - 1 >= ports.size()) {
        if (CurrentBackend() == Backend::None) return Fail(MMSYSERR_NODRIVER, NoBackendReason());
        return Fail(MMSYSERR_BADDEVICEID, "There is no MIDI output device " + std::to_string(id) + ".");
    }
    const std::string& name = ports[id - 1].name;
    // On JACK the open returns only once the connection carries messages, so that what
    // a caller sends right after it (the first beat of the rhythm machine) arrives.
    std::optional<JackConnectionWait> live;
    if (CurrentBackend() == Backend::Jack) live.emplace(name);
    auto device = std::make_unique<PortDevice>();
    device->jack = live.has_value();
    device->port = NewRtOut();
    if (!device->port) return MMSYSERR_NODRIVER;
    RtMidiOut& rt = *device->port->rt;
    const int rtIndex = FindPort(rt, name);
    if (rtIndex < 0) return Fail(MMSYSERR_BADDEVICEID, "The MIDI output \"" + name + "\" has gone away.");
    try {
        rt.openPort(static_cast<unsigned>(rtIndex), "out");
    } catch (const RtMidiError& e) {
        return Fail(MMSYSERR_ALLOCATED, "The MIDI output \"" + name + "\" cannot be opened: " + e.getMessage());
    }
    if (!rt.isPortOpen())
        return Fail(MMSYSERR_ALLOCATED, "The MIDI output \"" + name + "\" cannot be opened: " + device->port->lastError);
    if (live && !live->Wait(kJackConnectTimeout))
        return Fail(MMSYSERR_ALLOCATED, "The MIDI output \"" + name + "\" cannot be opened: JACK did not connect to it within " +
                                            std::to_string(kJackConnectTimeout.count()) + " ms.");
    return Register(std::move(device), handle);
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t msg)
{
    uint8_t bytes[3];
    const size_t size = UnpackShortMessage(msg, bytes);
    if (size == 0) {
        if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        return Fail(MMSYSERR_INVALPARAM, "That is not a short MIDI message.");
    }
    return SendBytes(handle, bytes, size);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, const uint8_t* data, size_t size)
{
    if (!data || size == 0) {
        if (!IsOpen(handle)) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        return Fail(MMSYSERR_INVALPARAM, "An empty message cannot be sent.");
    }
    return SendBytes(handle, data, size);
}

MMRESULT midiOutReset(HMIDIOUT handle)
{
    for (uint8_t channel = 0; channel < 16; ++channel) {
        const uint8_t status = static_cast<uint8_t>(0xB0 | channel);
        const uint8_t allNotesOff[3] = {status, 123, 0};
        const uint8_t allSoundOff[3] = {status, 120, 0};
        if (MMRESULT r = SendBytes(handle, allNotesOff, 3)) return r;
        if (MMRESULT r = SendBytes(handle, allSoundOff, 3)) return r;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    std::unique_ptr<MidiOutDevice> device;
    {
        std::lock_guard lock(g_openMutex);
        if (!handle || g_open.erase(handle) == 0) return Fail(MMSYSERR_INVALHANDLE, "The MIDI output is not open.");
        device.reset(handle);
    }
    // No sender can reach the device any more; it closes as it goes (a JACK output
    // first waits until what it sent last has reached its destination).
    return MMSYSERR_NOERROR;
}

void midiSetSoundFont(const std::string& path)
{
    std::lock_guard lock(korvanel::midi::g_synthMutex);
    korvanel::midi::g_soundFont = path;
}
