// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli record refuses bad command lines before it opens any device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Runs the built command-line program as a child process and judges it by exit status, output text
// and what it leaves on disk. Each BadLine row supplies the arguments after "record" and a
// fragment of the expected complaint, and one parameterized test runs every row in an empty
// scratch directory. Two standalone tests cover the device list without a JACK server and output
// paths that cannot be written. Refused record commands must end with status 2, while the device
// list still succeeds with status 0.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadLine's namespace;
// without it a failing row is printed as raw bytes.
void PrintTo(const BadLine& line, std::ostream* os)
{
    *os << line.name;
}

class RecordCliUsage : public testing::TestWithParam<BadLine> {};

TEST_P(RecordCliUsage, ExitsWithUsageAndWritesNothing)
{
    const korvanel::test::ScratchDir dir;
    // The rows name a relative "a.mid", so a file created by mistake would land in this directory
    // and fail the is_empty check below.
    std::filesystem::current_path(dir.Path());
    std::vector<std::string> argv = {KORVANEL_CLI_PATH, "record"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    korvanel::test::Child cli(argv);
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(10s), 2);
    EXPECT_NE(cli.Stderr().find(GetParam().says), std::string::npos) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("usage: korvanel-cli record OUT"), std::string::npos) << cli.Stderr();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // Steps out of the scratch directory before dir goes out of scope.
    std::filesystem::current_path("/");
}

// "1x" needs the whole argument parsed, not just its leading digit, and "nan" needs its own row
// because it compares false with any bound. For --out, "9" is taken as a device number but "-1" as
// a name. The row names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordCliUsage,
    testing::Values(BadLine{"NoFile", {}, "output file is missing"},
                    BadLine{"TwoFiles", {"a.mid", "b.mid"}, "only one output file"},
                    BadLine{"SecondsMissing", {"a.mid", "--seconds"}, "--seconds needs"},
                    BadLine{"SecondsZero", {"a.mid", "--seconds", "0"}, "--seconds needs"},
                    BadLine{"SecondsNegative", {"a.mid", "--seconds", "-2"}, "--seconds needs"},
                    BadLine{"SecondsText", {"a.mid", "--seconds", "1x"}, "--seconds needs"},
                    BadLine{"SecondsNan", {"a.mid", "--seconds", "nan"}, "--seconds needs"},
                    BadLine{"InUnknown", {"a.mid", "--in", "one"}, "--in: no device is called \"one\""},
                    BadLine{"OutUnknown", {"a.mid", "--out", "-1"}, "--out: no device is called \"-1\""},
                    BadLine{"OutNumberTooHigh", {"a.mid", "--out", "9"}, "--out: there is no device 9"},
                    BadLine{"UnknownOption", {"a.mid", "--loop"}, "unknown option --loop"},
                    BadLine{"TempoWithoutClick", {"a.mid", "--tempo", "100"}, "--tempo sets the click: give --click"},
                    BadLine{"ClickTempoZero", {"a.mid", "--click", "--tempo", "0"}, "--tempo needs a tempo from 1"},
                    BadLine{"ClickPatternSix", {"a.mid", "--click", "--pattern", "6"}, "--pattern needs a pattern"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no MIDI system the device list says why it holds only the built-in synthesizer.
TEST(DevicesCli, WithNoMidiSystemItSaysWhy)
{
    const korvanel::test::ScratchDir dir;
    // The variables select JACK, point it at a server name that should not exist and keep the
    // library from starting one. If the program hangs, timeout ends it with status 124, which
    // fails the status check.
    const auto result = korvanel::test::RunCommand(
        "KORVANEL_MIDI_API=jack JACK_DEFAULT_SERVER=korvanel-no-such-server JACK_NO_START_SERVER=1 timeout 20 " +
            std::string(KORVANEL_CLI_PATH) + " devices",
        dir.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "out 0 Built-in synthesizer (TimGM6mb)\n");
    EXPECT_EQ(result.err,
              "korvanel-cli: no MIDI ports are listed: KORVANEL_MIDI_API=jack, but no JACK server is running.\n");
}

// An OUT that cannot be written is found out before anything is recorded (the check
// comes before the devices, so this needs no MIDI system).
TEST(RecordCliOut, AnOutThatCannotBeWrittenIsRefusedBeforeRecording)
{
    const korvanel::test::ScratchDir dir;
    std::filesystem::create_directory(dir / "folder.mid");
    const struct {
        std::string out;
        // The first fragment closes the quote right after "missing", so the message must name the
        // absent folder rather than the take inside it.
        const char* says;
    } cases[] = {
        {dir / "missing/take.mid", "missing\" does not exist"},
        {dir / "folder.mid", "it is a folder."},
    };
    for (const auto& c : cases) {
        // Apart from OUT this line is well formed, so the refusal has to come from the path.
        korvanel::test::Child cli({KORVANEL_CLI_PATH, "record", c.out, "--seconds", "1"});
        ASSERT_TRUE(cli.Started());
        EXPECT_EQ(cli.Wait(10s), 2);
        EXPECT_NE(cli.Stderr().find(c.says), std::string::npos) << cli.Stderr();
        EXPECT_NE(cli.Stderr().find("Nothing was recorded."), std::string::npos) << cli.Stderr();
        EXPECT_EQ(cli.Stderr().find("recording from"), std::string::npos) << cli.Stderr();
    }
    // The refusal must not create the absent parent folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
