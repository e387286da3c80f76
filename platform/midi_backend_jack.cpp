// JACK-specific parts of the device layer: asking whether a server runs without ever
// starting one, and keeping libjack's own messages off standard error.
#include <jack/jack.h>

#include <mutex>

#include "platform/midi_internal.h"

namespace korvanel::midi {
namespace {

void JackSilent(const char*) {}

}  // namespace

void QuietJackMessages()
{
    // libjack prints every failed connection attempt; the layer reports its own words.
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(JackSilent);
        jack_set_info_function(JackSilent);
    });
}

bool JackServerRunning()
{
    // The first client that answers is kept (idle, without ports) for the rest of the
    // run: libjack 1.9.21 can hang in jack_client_close right after jack_client_open
    // while other clients come and go, and this question is asked at every start.
    static std::mutex mutex;
    static jack_client_t* probe = nullptr;
    std::lock_guard lock(mutex);
    if (probe) return true;
    QuietJackMessages();
    jack_status_t status{};
    probe = jack_client_open("Korvanel-probe", JackNoStartServer, &status);
    return probe != nullptr;
}

}  // namespace korvanel::midi
