// SPDX-License-Identifier: GPL-3.0-or-later
// The window program with settings it cannot store, or a damaged settings file: it
// starts, says so once in a message box, works (opens files, keeps the settings in
// memory), closes and exits with status 0 through wx's whole end, with no sanitizer
// report in a sanitized build. Each case runs the scripted program (settings_driver)
// as a child process under the test's X display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_command.h"
#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"
#include "document/smf.h"

namespace fs = std::filesystem;
using korvanel::test::Child;

namespace {

size_t Count(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A small song file of two tracks, written to path.
void WriteSong(const fs::path& path)
{
    using korvanel::test::Ev;
    CSong song;
    song.m_wFormat = 1;
    song.m_wTrackCount = 2;
    song.m_wDivision = 480;
    for (const uint8_t note : {60, 72})
        korvanel::test::AddTrack(song, 0, {Ev(0, 0x90, note, {64}), Ev(480, 0x80, note, {0}), Ev(0, 0xFF, 0x2F)});
    const std::vector<uint8_t> bytes = korvanel::WriteSong(song);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct DriverRun {
    int status = -1;
    std::string err;
};

// Runs the scripted program with XDG_CONFIG_HOME=config on first (the command line) and
// second (opened by the script), optionally wrapped (argv prefix, e.g. unshare).
DriverRun RunDriver(const fs::path& config, const fs::path& first, const fs::path& second,
                    std::vector<std::string> wrapper = {})
{
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("KORVANEL_DRIVER_SECOND_FILE", second.c_str(), 1);
    std::vector<std::string> argv = std::move(wrapper);
    argv.push_back(KORVANEL_SETTINGS_DRIVER);
    argv.push_back(first.string());
    Child child(argv);
    DriverRun run;
    run.status = child.Wait(std::chrono::seconds(120));
    run.err = child.Stderr();
    return run;
}

// What every case shows: the program worked with both files and ended cleanly.
void ExpectWorkedAndEndedCleanly(const DriverRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("driver: tracks=2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("driver: recent=2"), std::string::npos) << "both files are in the recent list\n" << run.err;
    EXPECT_NE(run.err.find("nTempo=99"), std::string::npos) << "the setting is kept in memory\n" << run.err;
    EXPECT_NE(run.err.find("driver: wx ended with 0"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("internal check failed"), std::string::npos) << run.err;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_dir.Path();
        m_first = m_root / "first.mid";
        m_second = m_root / "second.mid";
        WriteSong(m_first);
        WriteSong(m_second);
    }

    // The one box of a failed write: the file's path, the reason, what it means.
    void ExpectOneWriteFailureBox(const DriverRun& run, const fs::path& conf, const std::string& reason)
    {
        EXPECT_EQ(Count(run.err, "driver: box:"), 1u) << run.err;
        EXPECT_EQ(Count(run.err, "driver: box: 設定を " + conf.string() + " に保存できません (" + reason), 1u)
            << run.err;
        EXPECT_NE(run.err.find("終了すると失われます"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("stored=0"), std::string::npos) << run.err;
    }

    korvanel::test::ScratchDir m_dir;
    fs::path m_root, m_first, m_second;
};

TEST_F(SettingsTest, SettingsFileIsAFolder)
{
    const fs::path config = m_root / "config";
    fs::create_directories(config / "korvanel.conf");
    const DriverRun run = RunDriver(config, m_first, m_second);
    ExpectWorkedAndEndedCleanly(run);
    ExpectOneWriteFailureBox(run, config / "korvanel.conf", "同じ名前のフォルダがあります)");
    EXPECT_TRUE(fs::is_directory(config / "korvanel.conf")) << "the folder is left alone";
}

TEST_F(SettingsTest, ConfigFoldersParentIsAFile)
{
    WriteText(m_root / "plain-file", "not a folder\n");
    const fs::path config = m_root / "plain-file" / "config";
    const DriverRun run = RunDriver(config, m_first, m_second);
    ExpectWorkedAndEndedCleanly(run);
    ExpectOneWriteFailureBox(run, config / "korvanel.conf",
                             "フォルダであるべきところがファイルです: " + (m_root / "plain-file").string() + ")");
    EXPECT_EQ(Slurp(m_root / "plain-file"), "not a folder\n");
}

// A read-only mount needs a mount namespace of the test's own (unshare, as root or with
// user namespaces); permissions alone cannot stop root, who runs CI.
TEST_F(SettingsTest, ConfigFolderOnAReadOnlyMount)
{
    const fs::path config = m_root / "config";
    fs::create_directories(config);
    WriteText(config / "korvanel.conf", "[Korvanel]\nnTempo=100\n");
    const std::string mount =
        "mount --bind -o ro \"$0\" \"$0\" && touch \"$0/probe\" 2>/dev/null; "
        "[ ! -e \"$0/probe\" ] && exec \"$@\"";
    std::vector<std::string> wrapper;
    for (const char* unshare : {"unshare -m", "unshare -rm"}) {
        const auto probe = korvanel::test::RunCommand(
            std::string(unshare) + " sh -c 'mount --bind -o ro \"$0\" \"$0\" && ! touch \"$0/probe\"' " +
                config.string(),
            m_root.string());
        if (probe.status == 0) {
            std::istringstream words(unshare);
            for (std::string w; words >> w;) wrapper.push_back(w);
            wrapper[0] = fs::exists("/usr/bin/unshare") ? "/usr/bin/unshare" : "/bin/unshare";  // no PATH search
            break;
        }
    }
    if (wrapper.empty()) GTEST_SKIP() << "no private mount namespace here (unshare -m and unshare -rm both failed)";
    wrapper.insert(wrapper.end(), {"/bin/sh", "-c", mount, config.string()});
    const DriverRun run = RunDriver(config, m_first, m_second, wrapper);
    ExpectWorkedAndEndedCleanly(run);
    ExpectOneWriteFailureBox(run, config / "korvanel.conf", "読み取り専用のファイルシステムです)");
    EXPECT_EQ(Slurp(config / "korvanel.conf"), "[Korvanel]\nnTempo=100\n") << "the file is as it was";
}

// A line with an empty key used to stop the program with wx's assertion box.
TEST_F(SettingsTest, BrokenSettingsLinesAreToldOnceAndLeftOut)
{
    const fs::path config = m_root / "config";
    fs::create_directories(config);
    WriteText(config / "korvanel.conf", "[Korvanel]\n=5\nnTempo=100\nnoequals\n[Recent File List\nfile1=/x.mid\n");
    const DriverRun run = RunDriver(config, m_first, m_second);
    ExpectWorkedAndEndedCleanly(run);
    EXPECT_EQ(Count(run.err, "driver: box:"), 1u) << run.err;
    EXPECT_EQ(Count(run.err, "driver: box: 設定ファイル " + (config / "korvanel.conf").string() +
                                 " の次の行は意味をなさないので読み飛ばしました: 2 行目 (「=」の前に名前がありません), "
                                 "4 行目 (「=」がありません), 5 行目 (グループの見出しが読めません), "
                                 "6 行目 (読めない見出しの下にあります)."),
              1u)
        << run.err;
    EXPECT_NE(run.err.find("stored=1"), std::string::npos) << run.err;
    const std::string stored = Slurp(config / "korvanel.conf");
    EXPECT_NE(stored.find("nTempo=100\n"), std::string::npos) << "the view's own value, read from the file\n" << stored;
    EXPECT_EQ(stored.find("\n=5\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("noequals"), std::string::npos) << stored;
    EXPECT_NE(stored.find("second.mid"), std::string::npos) << stored;
}

}  // namespace

namespace {

// The same care when the start fails: GTK that cannot open its display (here: a back
// end that is not there) used to leave wx's message for a box after the application
// object was gone (a failed GtkMessageDialog, or a trap).
TEST(WindowEnd, FailedStartLeavesNothingForWxToShow)
{
    korvanel::test::ScratchDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("GDK_BACKEND", "wayland", 1);
    Child child({KORVANEL_PROGRAM});
    const int status = child.Wait(std::chrono::seconds(60));
    unsetenv("GDK_BACKEND");
    EXPECT_EQ(status, 1) << child.Stderr();
    EXPECT_NE(child.Stderr().find("Unable to initialize GTK+"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("assert"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("GtkMessageDialog"), std::string::npos) << child.Stderr();
}

}  // namespace
