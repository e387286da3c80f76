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
#include "sarbelin/listing.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built command-line program through a shell and compares its output, error text, exit
// status and log file with what is expected. The expected listing comes either from a stored text
// beside the fixture or from LogBytesOf, which builds it in this process from the same file. The
// tests tell three exit statuses apart: 0 for success, 1 when a damaged file was still listed, and
// 2 when the command was refused or a file could not be read or written. The scratch folder takes
// the log, so the fixtures stay as they are.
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
        // The cd makes relative file names resolve in folder and puts "SMF.log" there.
        // KORVANEL_CLI is a string literal joined to its neighbours by the compiler, and the
        // single quotes keep a path with spaces in one piece.
        return korvanel::test::RunCommand("cd '" + folder + "' && '" KORVANEL_CLI "' " + args, m_tmp.Path());
    }
    std::string LogBytesOf(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
        CSong song;
        korvanel::ReadSong(bytes, song);
        // The path is part of the listing, so a caller has to pass it exactly as the command gets
        // it, or the bytes differ.
        const korvanel::Listing listing = korvanel::BuildListing(path, song);
        const auto log = listing.LogBytes();
        return std::string(reinterpret_cast<const char*>(log.data()), log.size());
    }

    korvanel::test::ScratchDir m_tmp;
};

TEST_F(ListCli, ListPrintsTheListingAsUtf8Lines)
{
    for (const char* name : {"song-sjis", "empty-tracks"}) {
        // Run inside the fixture folder with a bare name, so that the stored listing does not
        // depend on where the sources are checked out.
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
    // The space after \xDD also ends the hex escape; a digit placed right there would be taken
    // into it.
    EXPECT_NE(list.out.find("\xC9\xB0\xC4\xB5\xDD 90 3C 64\r\n"), std::string::npos) << "ﾉｰﾄｵﾝ as its CP932 bytes";

    const CliResult log = Cli(m_tmp.Path(), "log '" + path + "'");
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(log.out, "");
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), list.out);
}

TEST_F(ListCli, AStructuralErrorIsToldAndWhatLoadedIsStillListed)
{
    const CliResult list = Cli(kFixtures, "list odd-header.mid");
    // Status 1 goes together with a full output: the message is on the error stream and the part
    // that loaded is still on standard output.
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "odd-header.mid: " + std::string(korvanel::LoadCodeMessage(korvanel::kLoadBadTrackMark)) + "\n");
    EXPECT_EQ(list.out, Slurp(kFixtures + "/odd-header.listing.txt"));

    const CliResult log = Cli(m_tmp.Path(), "log '" + kFixtures + "/odd-header.mid'");
    EXPECT_EQ(log.status, 1);
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), LogBytesOf(kFixtures + "/odd-header.mid"));
}

TEST_F(ListCli, UsageAndIoErrors)
{
    // Covers a missing file name, an unknown option, an option given twice and files that do not
    // exist. Two file names are accepted as a command, so that case fails on opening the first and
    // not with the usage text.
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
    // A stat that fails shows that no "SMF.log" was created by the failing log commands above.
    struct stat st;
    EXPECT_NE(::stat((m_tmp / "SMF.log").c_str(), &st), 0) << "no log after an error";
}

TEST_F(ListCli, LogLeavesAReadOnlyLogAlone)
{
    {
        // The temporary stream closes at the end of this statement, so "old" is on disk before the
        // mode changes.
        std::ofstream(m_tmp / "SMF.log") << "old";
    }
    ASSERT_EQ(::chmod((m_tmp / "SMF.log").c_str(), 0444), 0);
    const CliResult log = Cli(m_tmp.Path(), "log '" + kFixtures + "/song-sjis.mid'");
    EXPECT_EQ(log.status, 2);
    EXPECT_NE(log.err.find("read-only"), std::string::npos) << log.err;
    EXPECT_EQ(Slurp(m_tmp / "SMF.log"), "old");
}

}  // namespace
