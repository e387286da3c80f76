// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside the device layer only: the back end choice, port lists and the per-thread
// error detail. No RtMidi or JACK type appears here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi.h"

namespace korvanel::midi {

// Our client name on the ALSA sequencer and on JACK (JACK makes it "Korvanel-01" when
// another process of ours runs).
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
// Whether the ALSA sequencer can be used (midi_backend_alsa.cpp).
bool AlsaUsable();

// A port of the system as the device lists show it.
struct PortEntry {
    std::string name;
};

// True for ports of our own clients ("Korvanel:..." or "Korvanel-NN:..."), which the
// device lists leave out.
bool IsOwnPort(const std::string& name);

// The system's ports that we can read from (input devices) and write to (output ports),
// our own left out, in the back end's order (midi_ports.cpp).
std::vector<PortEntry> InputPorts();
std::vector<PortEntry> OutputPorts();

// Per-thread detail of the last failure (midi_errors.cpp).
void SetErrorDetail(std::string detail);
void ClearErrorDetail();
// Returns code after recording detail: `return Fail(MMSYSERR_NODRIVER, "...")`.
MMRESULT Fail(MMRESULT code, std::string detail);

}  // namespace korvanel::midi
