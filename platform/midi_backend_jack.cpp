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
    QuietJackMessages();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Korvanel-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

}  // namespace korvanel::midi
