// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli list and log, run as a user would: what they print or write (read back),
// their exit status and messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "text/cp932.h"
#include "sarbelin/listing.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = std::string(KORVANEL_SOURCE_DIR) + "/tests/sarbelin/fixtures";

using CliResult = korvanel::test::CommandResult;

std::string Slurp(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    korvanel::ReadFileBytes(path, bytes, error);
    return std::string(bytes.begin(), bytes.end());
}

class ListCli : public ::testing::Test {
protected:
    // Runs korvanel-cli with args in folder.
    CliResult Cli(const std::string& folder, const std::string& args)
    {
        return korvanel::test::RunCommand("cd '" + folder + "' && '" KORVANEL_CLI "' " + args, m_tmp.Path());
    }
    std::string LogBytesOf(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
        CSong song;
        korvanel::ReadSong(bytes, song);
        const korvanel::Listing listing = korvanel::BuildListing(path, song);
        const auto log = listing.LogBytes();
        return std::string(reinterpret_cast<const char*>(log.data()), log.size());
    }

    korvanel::test::ScratchDir m_tmp;
};

TEST_F(ListCli, ListPrintsTheListingAsUtf8Lines)
{
    for (const char* name : {"song-sjis", "empty-tracks"}) {
        const CliResult list = Cli(kFixtures, std::string("list ") + name + ".mid");
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.err, "");
        EXPECT_EQ(list.out, Slurp(kFixtures + "/" + name + ".listing.txt")) << name;
    }
}

TEST_F(ListCli, Cp932PrintsExactlyTheLogBytesAndLogWritesThem)
{
    const std::string path = kFixtures + "/song-sjis.mid";
    const CliResult list = Cli(m_tmp.Path(), "list --cp932 '" + path + "'");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, LogBytesOf(path));
    EXPECT_NE(list.out.find("\xC9\xB0\xC4\xB5\xDD 90 3C 64\r\n"), std::string::npos) << "ﾉｰﾄｵﾝ as its CP932 bytes";

    const CliResult log = Cli(m_tmp.Path(), "log '" + path + "'");
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(log.out, "");
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), list.out);
}

TEST_F(ListCli, AStructuralErrorIsToldAndWhatLoadedIsStillListed)
{
    const CliResult list = Cli(kFixtures, "list odd-header.mid");
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err,
              "odd-header.mid: " + std::string(korvanel::LoadCodeMessage(korvanel::kLoadBadTrackMark)) + "\n");
    EXPECT_EQ(list.out, Slurp(kFixtures + "/odd-header.listing.txt"));

    const CliResult log = Cli(m_tmp.Path(), "log '" + kFixtures + "/odd-header.mid'");
    EXPECT_EQ(log.status, 1);
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), LogBytesOf(kFixtures + "/odd-header.mid"));
}

// The name line of the log names the file as the window does: its full path, however it
// was typed, with a line feed or an escape in it written as messages write them, so a
// name cannot add a line of its own to the log. The events' texts stay byte for byte.
TEST_F(ListCli, LogNamesTheFileByItsFullPathWithControlCharactersEscaped)
{
    // A text event holding an escape sequence and a line feed of its own.
    const std::vector<uint8_t> song = {'M',  'T', 'h',  'd', 0,   0,    0, 6,    0,    0,  0, 1,
                                       0,    96,  'M',  'T', 'r', 'k',  0, 0,    0,    12, 0, 0xFF,
                                       0x01, 4,   0x1B, '[', 'm', '\n', 0, 0xFF, 0x2F, 0};
    std::string error;
    ASSERT_EQ(::mkdir((m_tmp / "dir").c_str(), 0700), 0);
    const std::string hostile = "a\ncd;touch PWNED #\n\033[2J.mid";
    for (const std::string& name : {std::string("a.mid"), hostile})
        ASSERT_TRUE(korvanel::WriteFileAtomic(m_tmp / name, song, error)) << error;

    const struct {
        std::string typed;
        std::string listed;  // after m_tmp and '/'
    } cases[] = {
        {"a.mid", "a.mid"},
        {"./a.mid", "a.mid"},
        {"dir/../a.mid", "a.mid"},
        {"'" + m_tmp.Path() + "/dir/.//../a.mid'", "a.mid"},
        {"a?c*", "a\\ncd;touch PWNED #\\n\\033[2J.mid"},  // the shell's glob hands the name over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ::unlink((m_tmp / "SMF.log").c_str());
        const CliResult log = Cli(m_tmp.Path(), "log " + c.typed);
        EXPECT_EQ(log.status, 0) << log.err;
        const std::string bytes = Slurp(m_tmp / "SMF.log");
        const std::string first = bytes.substr(0, bytes.find("\r\n"));
        EXPECT_EQ(first, korvanel::Utf8ToCp932("ファイル名=") + m_tmp.Path() + "/" + c.listed);
        EXPECT_EQ(first.find('\n'), std::string::npos);
        EXPECT_EQ(first.find('\033'), std::string::npos);
        EXPECT_NE(bytes.find("\x1B[m\n"), std::string::npos) << "the event's text as it is";
    }
    struct stat st;
    EXPECT_NE(::stat((m_tmp / "PWNED").c_str(), &st), 0);
}

TEST_F(ListCli, UsageAndIoErrors)
{
    struct Case {
        std::string args;
        std::string errStart;
    } const cases[] = {
        {"list", "usage: korvanel-cli list [--cp932] [--jobs N] FILE..."},
        {"list --utf16 a.mid", "usage: korvanel-cli list [--cp932] [--jobs N] FILE..."},
        {"list a.mid b.mid", "korvanel-cli: Cannot open \"a.mid\": No such file or directory."},
        {"list --cp932 --cp932 a.mid", "usage: korvanel-cli list [--cp932] [--jobs N] FILE..."},
        {"log", "usage: korvanel-cli log FILE"},
        {"list missing.mid", "korvanel-cli: Cannot open \"missing.mid\": No such file or directory."},
        {"log missing.mid", "korvanel-cli: Cannot open \"missing.mid\": No such file or directory."},
    };
    for (const Case& c : cases) {
        const CliResult r = Cli(m_tmp.Path(), c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.errStart), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    struct stat st;
    EXPECT_NE(::stat((m_tmp / "SMF.log").c_str(), &st), 0) << "no log after an error";
}

TEST_F(ListCli, LogLeavesAReadOnlyLogAlone)
{
    {
        std::ofstream(m_tmp / "SMF.log") << "old";
    }
    ASSERT_EQ(::chmod((m_tmp / "SMF.log").c_str(), 0444), 0);
    const CliResult log = Cli(m_tmp.Path(), "log '" + kFixtures + "/song-sjis.mid'");
    EXPECT_EQ(log.status, 2);
    EXPECT_NE(log.err.find("read-only"), std::string::npos) << log.err;
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), "old");
}

}  // namespace
