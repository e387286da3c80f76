// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli play FILE [--start SECONDS] [--out DEVICE]: plays a file on the output
// device (the one of the MIDI settings, or DEVICE: a number, a port name or the start of
// one) from its start or SECONDS into it, and waits for its end; Ctrl-C stops it and
// silences every note. For practice it loops a span, plays slower or faster, and mutes
// or solos tracks (cli/play_practice.h). When the device goes away (its port, or the JACK server)
// playback stops with a message and exit status 2. On a terminal a progress line (elapsed
// and total time) is rewritten in place; nothing is added when standard output is not
// a terminal.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "document/shown_name.h"
#include "document/song_time.h"
#include "cli/command.h"
#include "cli/device_option.h"
#include "cli/help_text.h"
#include "cli/play_practice.h"
#include "cli/song_file.h"
#include "cli/soundfont_option.h"
#include "interfaces/quilmo.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage =
    "play FILE [--start SECONDS] [--loop A:B [--loop-count K]] [--tempo-scale P] [--mute N,...] [--solo N,...] "
    "[--out DEVICE] [--soundfont FILE]";
// Start points are milliseconds in 32 bits.
constexpr double kMaxStartSeconds = 4'000'000.0;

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

bool ParseStart(const std::string& text, uint32_t& ms)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxStartSeconds)
        return false;
    ms = static_cast<uint32_t>(std::llround(seconds * 1000));
    return true;
}

// "\r0:01.2 / 0:02.9" with the position of the song playing; false when none plays.
bool PrintProgress()
{
    MCIFilePosition position;
    if (MCIGetMIDIFilePosition(&position) != 0) return false;
    const std::string line = korvanel::FormatSongClock(int64_t{position.ms} * 1000) + " / " +
                             korvanel::FormatSongClock(int64_t{position.lengthMs} * 1000);
    std::printf("\r%s", line.c_str());
    std::fflush(stdout);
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
    uint32_t startMs = 0;
    if (const std::string* start = args.Value("start"); start && !ParseStart(*start, startMs)) {
        std::fprintf(stderr, "korvanel-cli play: --start needs a number of seconds from 0 on\n");
        return UsageError(kUsage);
    }
    MCIPractice practice;
    if (std::string error; !ReadPracticeOptions(args, practice, error)) {
        std::fprintf(stderr, "korvanel-cli play: %s\n", error.c_str());
        return UsageError(kUsage);
    }
    // A loop plays from its start unless --start says otherwise.
    if (practice.loopEnd > practice.loopStart && !args.Has("start")) startMs = practice.loopStart;
    if (args.operands.size() != 1 || args.operands[0].empty()) {
        if (args.operands.empty())
            std::fprintf(stderr, "korvanel-cli play: play needs a FILE\n");
        else if (args.operands.size() > 1)
            std::fprintf(stderr, "korvanel-cli play: play takes one FILE, not %zu\n", args.operands.size());
        else
            std::fprintf(stderr, "korvanel-cli play: the FILE is an empty name\n");
        return UsageError(kUsage);
    }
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
    UseChosenOutput();
    if (const std::string* out = args.Value("out")) {
        std::string error, name;
        device = ResolveDeviceOption("out", *out, true, error, &name);
        if (device < 0) {
            std::fprintf(stderr, "korvanel-cli play: %s\n", error.c_str());
            return UsageError(kUsage);
        }
        UseOutputOption(device, name);
    }

    EndWatcher window;
    MCISetMIDIPractice(practice);  // checked above

    const uint32_t result =
        startMs ? MCIPlayMIDIFileFrom(path.c_str(), &window, startMs) : MCIPlayMIDIFile(path.c_str(), &window);
    if (result != 0) {
        std::string why = QuilmoLastError();
        // A structural error names its file as every other command names it ("FILE: msg");
        // the player gives the path it read, which for standard input is under /proc.
        const std::string shown = korvanel::ShownName(path);
        const bool named = why.rfind(shown + ": ", 0) == 0;
        if (named) why = MessageName(args.operands[0]) + why.substr(shown.size());
        if (result == MCIERR_INVALID_FILE && named)
            std::fprintf(stderr, "%s\n", why.c_str());
        else
            std::fprintf(stderr, "korvanel-cli: %s\n", why.c_str());
        return result == MCIERR_INVALID_FILE ? kExitStructure : kExitUsage;
    }
    if (MCIFilePosition position; startMs && MCIGetMIDIFilePosition(&position) == 0 && startMs > position.lengthMs) {
        MCIStopMIDIFile();
        std::fprintf(stderr, "korvanel-cli play: --start %s s is past the end of the song (%s)\n",
                     args.Value("start")->c_str(),
                     korvanel::FormatSongClock(int64_t{position.lengthMs} * 1000).c_str());
        return kExitUsage;
    }
    const bool progress = isatty(STDOUT_FILENO) == 1;
    bool printed = false;
    auto previous = std::signal(SIGINT, OnPlayInterrupt);
    for (int step = 0; !window.ended.load(); ++step) {
        if (g_interrupted.exchange(false)) {
            MCIStopMIDIFile();  // silences, and posts the end notification
            if (printed) std::printf("\n");
            printed = false;
            std::fprintf(stderr, "korvanel-cli: stopped\n");
        }
        if (progress && step % 10 == 0) printed = PrintProgress() || printed;  // ten times a second
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::signal(SIGINT, previous);
    if (printed) {
        PrintProgress();  // the last time shown (the end), if the position is still there
        std::printf("\n");
    }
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
               "silences every note. FILE \"-\" is standard input. With --start it begins\n"
               "SECONDS into the song, after the controllers, programs and pitch bends in force\n"
               "there. On a terminal it shows the time played and the song's length on one\n"
               "line, rewritten in place.\n"
               "For practice: --loop plays from A to B seconds again and again (from A, unless\n"
               "--start is given), until Ctrl-C or K passes, after which the song ends at B;\n"
               "--tempo-scale plays at P percent of the song's tempo (the time shown is the\n"
               "song's); --mute leaves out the notes of tracks N (numbered from 1, as info\n"
               "numbers them), --solo plays only the notes of tracks N (a muted one stays\n"
               "silent). Their controllers, programs and bends still go.\n",
    .options = {{"start", "SECONDS", "start this far into the song (default: 0, or A with --loop)"},
                {"loop", "A:B", "play from A to B seconds again and again"},
                {"loop-count", "K", "with --loop: K passes, then end at B (default: until Ctrl-C)"},
                {"tempo-scale", "P", "play at P percent of the song's tempo, 50 to 200 (default: 100)"},
                {"mute", "N,...", "leave out the notes of these tracks (numbered from 1)"},
                {"solo", "N,...", "play the notes of these tracks only"},
                {"out", "DEVICE",
                 "the output device: a number, a port name or the start of one (see devices); default: the one "
                 "of MIDI settings"},
                kSoundFontOption},
    .run = Play,
    .environment = KORVANEL_CLI_ENV_MIDI KORVANEL_CLI_ENV_TMPDIR,
});

}  // namespace korvanel::cli
