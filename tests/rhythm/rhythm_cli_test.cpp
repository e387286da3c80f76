// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli rhythm-song: the same song as the dialog's, an entry a line.
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "metronome/rhythm_song.h"

namespace {

// Runs the command line's rhythm-song through a shell and compares what it prints with text made
// in this process from BuildRhythmSong. RunCli hands back the exit status and the standard output,
// and Expected prints the same song in the same format, so a match shows that the options reached
// the parameters. A few literal lines pin the content itself.
struct CliRun {
    int status = -1;
    std::string out;
};

CliRun RunCli(const std::string& args)
{
    CliRun run;
    std::string command = std::string(KORVANEL_CLI) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int raw = pclose(pipe);
    // A program ended by a signal gives -1, as a failed popen does, so neither passes for an exit
    // code.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Expected(const korvanel::RhythmParams& params)
{
    korvanel::RhythmSong song;
    korvanel::BuildRhythmSong(params, song);
    std::string text;
    for (const auto& e : song) {
        char line[32];
        std::snprintf(line, sizeof line, "%u %08X\n", e.dwTime, e.dwMsg);
        text += line;
    }
    return text;
}

}  // namespace

TEST(RhythmSongCli, DefaultsAreTheDialogsDefaults)
{
    CliRun run = RunCli("rhythm-song");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Expected(korvanel::RhythmParams{}));
    // The first line takes 11 characters and the second 13, newlines included.
    EXPECT_EQ(run.out.substr(0, 24), "0 00703890\n500 00003890\n");
}

TEST(RhythmSongCli, OptionsReachTheSong)
{
    CliRun run = RunCli("rhythm-song --pattern 2 --tempo 70 --ch1 16 --ch2 10 --pitch1 76 --pitch2 77");
    ASSERT_EQ(run.status, 0);
    korvanel::RhythmParams p{70, 16, 76, 10, 77, 3};
    EXPECT_EQ(run.out, Expected(p));
    // At tempo 70 a beat lasts 60000 / 70 = 857 ms, the fraction dropped.
    EXPECT_NE(run.out.find("\n857 00604D99\n"), std::string::npos);  // beat 1: channel 10, note 77
}

TEST(RhythmSongCli, BadOptionsAreUsageErrors)
{
    // Numbers just out of range, a missing value, trailing letters, and options that belong to the
    // rhythm command.
    for (const char* args : {"--pattern 6", "--pattern 0", "--tempo 0", "--tempo x", "--ch1 17", "--pitch2 128",
                             "--tempo", "--bogus 1", "--seconds 3", "--out 1", "--tempo 12x"}) {
        CliRun run = RunCli(std::string("rhythm-song ") + args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_TRUE(run.out.empty()) << args;
    }
}
