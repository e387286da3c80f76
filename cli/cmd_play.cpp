// korvanel-cli play FILE [--out DEVICE]: plays a file on the output device (the one of
// the MIDI settings, or DEVICE: a number, a port name or the start of one) and waits for
// its end; Ctrl-C stops it and silences every note. When the device goes away (its
// port, or the JACK server) playback stops with a message and exit status 2.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/init.h>

#include "cli/command.h"
#include "cli/device_option.h"
#include "cli/help_text.h"
#include "interfaces/quilmo.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "play FILE [--out DEVICE]";

std::atomic<bool> g_interrupted{false};

void OnPlayInterrupt(int)
{
    g_interrupted.store(true);
}

// The "window" that receives the end notification. There is no event loop here, so it
// takes the event as it is queued (on the player's thread) and only raises a flag.
class EndWatcher final : public wxEvtHandler {
public:
    std::atomic<bool> ended{false};
    std::atomic<bool> lost{false};  // the device went away (why: QuilmoLastError)
    void QueueEvent(wxEvent* event) override
    {
        if (event->GetEventType() == EVT_MCINOTIFY) {
            if (static_cast<wxThreadEvent*>(event)->GetInt() == MCI_NOTIFY_FAILURE) lost.store(true);
            ended.store(true);
        }
        delete event;
    }
};

int Play(const ParsedArgs& args)
{
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    const std::string& path = args.operands[0];

    wxInitializer base;  // wxBase only: events and the profile, no GUI toolkit
    if (!base.IsOk()) {
        std::fprintf(stderr, "korvanel-cli: cannot initialise the event system\n");
        return kExitUsage;
    }
    int device = -1;
    if (const std::string* out = args.Value("out")) {
        std::string error;
        device = ResolveDeviceOption("out", *out, true, error);
        if (device < 0) {
            std::fprintf(stderr, "korvanel-cli play: %s\n", error.c_str());
            return UsageError(kUsage);
        }
    }
    QuilmoSetOutputDevice(device);

    EndWatcher window;

    const uint32_t result = MCIPlayMIDIFile(path.c_str(), &window);
    if (result != 0) {
        std::fprintf(stderr, "korvanel-cli: %s\n", QuilmoLastError());
        return result == MCIERR_INVALID_FILE ? kExitStructure : kExitUsage;
    }
    auto previous = std::signal(SIGINT, OnPlayInterrupt);
    while (!window.ended.load()) {
        if (g_interrupted.exchange(false)) {
            MCIStopMIDIFile();  // silences, and posts the end notification
            std::fprintf(stderr, "korvanel-cli: stopped\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::signal(SIGINT, previous);
    if (window.lost.load()) {
        std::fprintf(stderr, "korvanel-cli play: %s\n", QuilmoLastError());
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "play",
    .usage = kUsage,
    .summary = "play a file on a MIDI output",
    .purpose = "Plays FILE on the output device and waits for its end; Ctrl-C stops it and\n"
               "silences every note.\n",
    .options = {{"out", "DEVICE",
                 "the output device: a number, a port name or the start of one (see devices); default: the one "
                 "of MIDI settings"}},
    .run = Play,
    .environment = KORVANEL_CLI_ENV_MIDI,
});

}  // namespace korvanel::cli
