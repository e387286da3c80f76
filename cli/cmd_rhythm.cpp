// korvanel-cli rhythm-song: prints the rhythm machine's metronome song, an entry a line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/rhythm_options.h"
#include "rhythm/rhythm_song.h"

namespace korvanel::cli {
namespace {

constexpr const char* kSongUsage =
    "rhythm-song [--pattern N] [--tempo T] [--ch1 C] [--ch2 C] [--pitch1 P] [--pitch2 P]";

int RunRhythmSong(const std::vector<std::string>& args)
{
    RhythmOptions options;
    std::string error;
    if (!ParseRhythmOptions(args, false, options, error)) {
        std::fprintf(stderr, "korvanel-cli rhythm-song: %s\n", error.c_str());
        return UsageError(kSongUsage);
    }
    RhythmSong song{};
    BuildRhythmSong(options.params, song);
    for (const RhythmSongEntry& entry : song)
        std::printf("%u %08X\n", static_cast<unsigned>(entry.dwTime), static_cast<unsigned>(entry.dwMsg));
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "korvanel-cli rhythm-song: could not write the output\n");
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace
}  // namespace korvanel::cli

KORVANEL_CLI_COMMAND("rhythm-song", korvanel::cli::kSongUsage, korvanel::cli::RunRhythmSong);
