// Which MIDI back end the layer talks to, and making RtMidi clients of it.
//
// RtMidi's constructor without an API throws when the ALSA sequencer is missing, even
// while JACK runs, so the API is always chosen here: KORVANEL_MIDI_API=alsa|jack forces
// one; otherwise ALSA when /dev/snd/seq exists and a client can be made, else JACK when
// a server answers. Every RtMidiError is caught here or in the other files of platform/.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

std::mutex g_mutex;
Backend g_backend = Backend::None;
std::string g_reason;

void OnRtError(RtMidiError::Type type, const std::string& text, void* user)
{
    // Warnings (such as "no ports available") are not failures.
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    *static_cast<std::string*>(user) = text;
}

bool AlsaUsable()
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, kClientName);
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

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

template <class Rt>
std::unique_ptr<RtPort<Rt>> NewRt()
{
    const Backend backend = CurrentBackend();
    if (backend == Backend::None) {
        SetErrorDetail(NoBackendReason());
        return nullptr;
    }
    if (backend == Backend::Jack) QuietJackMessages();
    auto port = std::make_unique<RtPort<Rt>>();
    try {
        port->rt = std::make_unique<Rt>(backend == Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK,
                                        kClientName);
        port->rt->setErrorCallback(OnRtError, &port->lastError);
    } catch (const RtMidiError& e) {
        SetErrorDetail("The MIDI system refused a new client: " + e.getMessage());
        return nullptr;
    }
    return port;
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

std::unique_ptr<RtIn> NewRtIn() { return NewRt<RtMidiIn>(); }
std::unique_ptr<RtOut> NewRtOut() { return NewRt<RtMidiOut>(); }

}  // namespace korvanel::midi

const char* midiBackendName()
{
    return korvanel::midi::BackendName(korvanel::midi::CurrentBackend());
}
