// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli rhythm-song: prints the rhythm machine's metronome song, an entry a line.
// korvanel-cli rhythm: plays it through quilmo's direct output, as the dialog's Start.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "cli/command.h"
#include "cli/device_option.h"
#include "cli/help_text.h"
#include "cli/soundfont_option.h"
#include "cli/rhythm_options.h"
#include "interfaces/quilmo.h"
#include "metronome/rhythm_song.h"

namespace korvanel::cli {
namespace {

// Both commands turn their options into a RhythmSong through ParseRhythmOptions and
// BuildRhythmSong. One prints the entries; the other copies them into static storage, starts them
// on the direct output and waits until the song ends, the requested seconds pass or a signal
// arrives. Playing depends on its order: wxBase first, then the SoundFont and the device choice,
// then open, start, wait and close. The registrations at the end connect each function to its
// option table.
constexpr const char* kSongUsage =
    "rhythm-song [--pattern N] [--tempo T] [--ch1 C] [--ch2 C] [--pitch1 P] [--pitch2 P]";

int RunRhythmSong(const ParsedArgs& args)
{
    RhythmOptions options;
    std::string error;
    if (!ParseRhythmOptions(args, options, error)) {
        std::fprintf(stderr, "korvanel-cli rhythm-song: %s\n", error.c_str());
        return UsageError(kSongUsage);
    }
    RhythmSong song{};
    BuildRhythmSong(options.params, song);
    for (const RhythmSongEntry& entry : song)
        std::printf("%u %08X\n", static_cast<unsigned>(entry.dwTime), static_cast<unsigned>(entry.dwMsg));
    // Output to a file or pipe is buffered, so a failed write may first show at this flush; it is
    // what turns a full disk into exit status 2.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "korvanel-cli rhythm-song: could not write the output\n");
        return kExitUsage;
    }
    return kExitOk;
}

constexpr const char* kPlayUsage =
    "rhythm [--pattern N] [--tempo T] [--ch1 C] [--ch2 C] [--pitch1 P] [--pitch2 P] [--out DEVICE] [--seconds S]"
    " [--soundfont FILE]";
constexpr uint32_t kOutputWord = 0x30000;  // what the dialog passes to open and close
constexpr int kTailMs = 200;               // after the last note-off, before the output closes

// The player reads the song from this storage while it plays, as from the dialog's.
RhythmSong g_song;
DirectSongEvent g_directSong[kRhythmSongEntries];

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// The "window" told when the output goes away. There is no event loop here, so it takes
// the event as it is queued (on the player's thread) and only raises a flag.
class LossWatcher final : public wxEvtHandler {
public:
    std::atomic<bool> lost{false};  // why: QuilmoLastError
    void QueueEvent(wxEvent* event) override
    {
        if (event->GetEventType() == EVT_MCINOTIFY &&
            static_cast<wxThreadEvent*>(event)->GetInt() == MCI_NOTIFY_FAILURE)
            lost.store(true);
        delete event;
    }
};

int RunRhythm(const ParsedArgs& args)
{
    RhythmOptions options;
    std::string error;
    if (!ParseRhythmOptions(args, options, error)) {
        std::fprintf(stderr, "korvanel-cli rhythm: %s\n", error.c_str());
        return UsageError(kPlayUsage);
    }
    BuildRhythmSong(options.params, g_song);
    for (size_t i = 0; i < g_song.size(); ++i) g_directSong[i] = {g_song[i].dwTime, g_song[i].dwMsg};

    wxInitializer base;  // wxBase only: the profile names the output device; no GUI toolkit
    if (!base.IsOk()) {
        std::fprintf(stderr, "korvanel-cli rhythm: cannot initialise the event system\n");
        return kExitUsage;
    }
    if (!ApplySoundFont(args, "rhythm")) return kExitUsage;
    UseChosenOutput();
    if (!options.outDevice.empty()) {
        std::string name;
        const int device = ResolveDeviceOption("out", options.outDevice, true, error, &name);
        if (device < 0) {
            std::fprintf(stderr, "korvanel-cli rhythm: %s\n", error.c_str());
            return UsageError(kPlayUsage);
        }
        UseOutputOption(device, name);
    }
    LossWatcher watcher;
    if (MIDIOutDirectOpen(&watcher, kOutputWord) != 0) {
        std::fprintf(stderr, "korvanel-cli rhythm: cannot open the MIDI output: %s\n", QuilmoLastError());
        return kExitUsage;
    }
    // Ctrl-C ends the metronome cleanly: the output is closed, so no note is left sounding.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    MIDIOutDirectSong(g_directSong);

    using namespace std::chrono;
    const auto songEnd = milliseconds(g_song[2 * kRhythmBeats - 1].dwTime + kTailMs);
    auto wait = duration_cast<milliseconds>(songEnd);
    if (options.seconds >= 0) wait = std::min(wait, duration_cast<milliseconds>(duration<double>(options.seconds)));
    const auto until = steady_clock::now() + wait;
    while (!g_interrupted && !watcher.lost.load() && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(10));
    MIDIOutDirectClose(kOutputWord);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (watcher.lost.load()) {
        std::fprintf(stderr, "korvanel-cli rhythm: %s\n", QuilmoLastError());
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace
}  // namespace korvanel::cli

KORVANEL_CLI_COMMAND({
    .name = "rhythm-song",
    .usage = korvanel::cli::kSongUsage,
    .summary = "print the metronome song",
    .purpose = "Prints the rhythm machine's metronome song (100 beats), \"TIME_MS MESSAGE\" a line\n"
               "(the time in milliseconds, the short message in hex).\n",
    .options = korvanel::cli::RhythmSongOptionTable(),
    .run = korvanel::cli::RunRhythmSong,
    .exits = "  0  the song was printed\n  2  a usage error, or the output could not be written\n",
});
KORVANEL_CLI_COMMAND({
    .name = "rhythm",
    .usage = korvanel::cli::kPlayUsage,
    .summary = "play the metronome",
    .purpose = "Plays the metronome on the output device, as the rhythm machine's Start does;\n"
               "Ctrl-C stops it.\n",
    .options = korvanel::cli::RhythmPlayOptionTable(),
    .run = korvanel::cli::RunRhythm,
    .exits = "  0  the metronome played\n  2  a usage error, the output device cannot be opened, or it went away\n"
             "     while playing (its port, or the MIDI or audio server)\n",
    .environment = KORVANEL_CLI_ENV_MIDI,
});
