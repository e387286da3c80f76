#pragma once
// Inside the device layer only: the back end choice, RtMidi object creation, port lists
// and the per-thread error detail. RtMidi types appear here and in the .cpp files of
// platform/, never in platform/midi.h.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rtmidi/RtMidi.h>

#include "platform/midi.h"

namespace korvanel::midi {

// Our client name on the ALSA sequencer and on JACK (JACK makes it "Korvanel-01" etc.
// when several clients of ours run).
inline constexpr const char* kClientName = "Korvanel";

enum class Backend { None, Alsa, Jack };

// The back end to use now (midi_backend_select.cpp). Decided once; while none answers
// it is asked again at every call, so a JACK server started later is found.
Backend CurrentBackend();
const char* BackendName(Backend backend);
// Why CurrentBackend() is None, in plain words.
std::string NoBackendReason();

// Whether a JACK server answers, without ever starting one (midi_backend_jack.cpp).
bool JackServerRunning();
// On JACK a new connection carries messages only from the cycle in which the server
// switches to the graph that holds it; what an output sends before then is dropped
// without a word. Made before an output of ours is connected to the JACK input port
// destination (full name), Wait returns true once that connection is live, false when
// it is not within timeout (the connection failed or the server is stuck). Opens of
// outputs wait for one another while such an object lives (midi_backend_jack.cpp).
class JackConnectionWait {
public:
    explicit JackConnectionWait(std::string destination);
    ~JackConnectionWait();
    JackConnectionWait(const JackConnectionWait&) = delete;
    JackConnectionWait& operator=(const JackConnectionWait&) = delete;
    bool Wait(std::chrono::milliseconds timeout);

private:
    std::unique_lock<std::mutex> m_serial;
    std::string m_destination;
    std::vector<std::string> m_before;  // our connections to it before the open, sorted
};
// The frame count at the start of the JACK cycle running now (0 without a server).
uint32_t JackCycleFrame();
// Returns once two more JACK cycles have begun after the one that began at frame, or
// after timeout. A message an output of ours sent during that cycle has then reached
// its destination: JACK drops what an output port holds when the port goes (its
// destination reads an empty buffer instead).
void JackWaitCycles(uint32_t frame, std::chrono::milliseconds timeout);
// Routes libjack's own messages (which it prints to standard error) into the layer's
// error detail. Called before the first JACK client is made.
void QuietJackMessages();

// An RtMidi object with its error callback, so RtMidi reports into lastError instead of
// printing or throwing. Heap objects: the callback holds their address.
template <class Rt>
struct RtPort {
    std::unique_ptr<Rt> rt;
    std::string lastError;
};
using RtIn = RtPort<RtMidiIn>;
using RtOut = RtPort<RtMidiOut>;

// Makes a client of the current back end; nullptr (and the error detail set) when
// there is none or it fails.
std::unique_ptr<RtIn> NewRtIn();
std::unique_ptr<RtOut> NewRtOut();

// A port of the system as the device lists show it: its RtMidi number at listing time
// and its name.
struct PortEntry {
    unsigned rtIndex;
    std::string name;
};

// True for ports of our own clients ("Korvanel:..." or "Korvanel-NN:..."), which the
// device lists leave out.
bool IsOwnPort(const std::string& name);

// The system's ports that we can read from (input devices) and write to (output ports),
// our own left out, in the back end's order (midi_ports.cpp).
std::vector<PortEntry> InputPorts();
std::vector<PortEntry> OutputPorts();
// RtMidi's port number of the port called name in rt's current list, or -1.
int FindPort(RtMidi& rt, const std::string& name);

// Per-thread detail of the last failure (midi_errors.cpp).
void SetErrorDetail(std::string detail);
void ClearErrorDetail();
// Returns code after recording detail: `return Fail(MMSYSERR_NODRIVER, "...")`.
MMRESULT Fail(MMRESULT code, std::string detail);

}  // namespace korvanel::midi
