// SPDX-License-Identifier: GPL-3.0-or-later
// Which MIDI back end the layer talks to: KORVANEL_MIDI_API=alsa|jack forces one;
// otherwise ALSA when /dev/snd/seq exists and a client can be made, else JACK when a
// server answers.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

std::mutex g_mutex;
Backend g_backend = Backend::None;
std::string g_reason;

Backend Probe(std::string& reason)
{
    const char* forced = std::getenv("KORVANEL_MIDI_API");
    if (forced && *forced) {
        if (std::strcmp(forced, "alsa") == 0) {
            if (AlsaUsable()) return Backend::Alsa;
            reason = "KORVANEL_MIDI_API=alsa, but the ALSA sequencer (/dev/snd/seq) cannot be opened.";
            return Backend::None;
        }
        if (std::strcmp(forced, "jack") == 0) {
            if (JackServerRunning()) return Backend::Jack;
            reason = "KORVANEL_MIDI_API=jack, but no JACK server is running.";
            return Backend::None;
        }
        // An unknown value falls through to the usual choice.
    }
    if (AlsaUsable()) return Backend::Alsa;
    if (JackServerRunning()) return Backend::Jack;
    reason = "No MIDI system is available: there is no ALSA sequencer (/dev/snd/seq) and no JACK server is running.";
    return Backend::None;
}

}  // namespace

Backend CurrentBackend()
{
    std::lock_guard lock(g_mutex);
    if (g_backend == Backend::None) g_backend = Probe(g_reason);
    return g_backend;
}

const char* BackendName(Backend backend)
{
    switch (backend) {
    case Backend::Alsa: return "ALSA";
    case Backend::Jack: return "JACK";
    case Backend::None: break;
    }
    return "none";
}

std::string NoBackendReason()
{
    std::lock_guard lock(g_mutex);
    return g_reason;
}

}  // namespace korvanel::midi

const char* midiBackendName()
{
    return korvanel::midi::BackendName(korvanel::midi::CurrentBackend());
}
