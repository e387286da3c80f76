// korvanel-cli play FILE [--out N]: plays a file on the output device (the profile's
// "OutDevNum", or N) and waits for its end; Ctrl-C stops it and silences every note.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "cli/command.h"
#include "cli/help_text.h"
#include "cli/song_file.h"
#include "cli/soundfont_option.h"
#include "interfaces/quilmo.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "play FILE [--out N] [--soundfont FILE]";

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
    void QueueEvent(wxEvent* event) override
    {
        if (event->GetEventType() == EVT_MCINOTIFY) ended.store(true);
        delete event;
    }
};

bool ParseDevice(const std::string& text, int& device)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 9999) return false;
    device = static_cast<int>(value);
    return true;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Standard input's bytes in a file of their own with no name; path names it in /proc.
bool StdinAsFile(Descriptor& held, std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadInputBytes("-", bytes, error)) return false;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    held.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (held.fd < 0) {  // no unnamed files there: a named one, removed at once
        std::string name = folder + "/korvanel-play-XXXXXX";
        held.fd = ::mkstemp(name.data());
        if (held.fd >= 0) ::unlink(name.c_str());
    }
    size_t done = 0;
    while (held.fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(held.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    if (held.fd < 0 || done < bytes.size()) {
        error = "Cannot keep standard input in a temporary file in " + folder + ": " + std::strerror(errno) + ".";
        return false;
    }
    path = "/proc/self/fd/" + std::to_string(held.fd);
    return true;
}

int Play(const ParsedArgs& args)
{
    int device = -1;
    if (const std::string* out = args.Value("out"); out && !ParseDevice(*out, device)) {
        std::fprintf(stderr, "korvanel-cli play: --out needs a device number (see korvanel-cli devices)\n");
        return UsageError(kUsage);
    }
    if (args.operands.size() != 1 || args.operands[0].empty()) return UsageError(kUsage);
    // The player reads files by name, and only regular ones: standard input (a pipe, say)
    // is read first, as any FILE "-" is, into an unnamed file that the player reaches
    // through /proc and that vanishes with the process.
    std::string path = args.operands[0];
    Descriptor held;
    if (path == "-") {
        std::string error;
        if (!StdinAsFile(held, path, error)) {
            std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    wxInitializer base;  // wxBase only: events and the profile, no GUI toolkit
    if (!base.IsOk()) {
        std::fprintf(stderr, "korvanel-cli: cannot initialise the event system\n");
        return kExitUsage;
    }
    if (!ApplySoundFont(args, "play")) return kExitUsage;
    QuilmoSetOutputDevice(device);

    EndWatcher window;

    const uint32_t result = MCIPlayMIDIFile(path.c_str(), &window);
    if (result != 0) {
        std::string why = QuilmoLastError();
        if (held.fd >= 0 && why.rfind(path, 0) == 0) why = DisplayName("-") + why.substr(path.size());
        std::fprintf(stderr, "korvanel-cli: %s\n", why.c_str());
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
    return kExitOk;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "play",
    .usage = kUsage,
    .summary = "play a file on a MIDI output",
    .purpose = "Plays FILE on the output device and waits for its end; Ctrl-C stops it and\n"
               "silences every note. FILE \"-\" is standard input.\n",
    .options = {{"out", "N", "the output device (see devices); default: the one of MIDI settings"},
                kSoundFontOption},
    .run = Play,
    .environment = KORVANEL_CLI_ENV_MIDI,
});

}  // namespace korvanel::cli
