// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli list and log, run as a user would: what they print or write (read back),
// their exit status and messages.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/full_path.h"
#include "document/load_song_file.h"
#include "document/shown_name.h"
#include "document/smf.h"
#include "text/cp932.h"
#include "sarbelin/listing.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/midi_files.h"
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

std::vector<std::string> Entries(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);  // a hidden temporary too
        }
        ::closedir(d);
    }
    return {names.begin(), names.end()};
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

// log writes what the window's log of the loaded song holds: the song read as File Open
// reads it, listed whole under the file's full path, with the load's exit status and
// message. Every file of the reference corpus and the project's own (damaged ones among
// them), whole and cut in half, by name and (whole) on standard input.
TEST_F(ListCli, LogOfEveryCorpusFileIsTheLoadedSongsWholeListing)
{
    std::vector<std::string> files = korvanel::test::MidiFilesIn(KORVANEL_CORPUS_DIR);
    for (const std::string& dir : {kFixtures, std::string(KORVANEL_SOURCE_DIR) + "/fuzz/corpus"}) {
        const std::vector<std::string> own = korvanel::test::MidiFilesIn(dir);
        ASSERT_FALSE(own.empty()) << dir;
        files.insert(files.end(), own.begin(), own.end());
    }
    const std::string cutPath = m_tmp / "cut.mid";
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
        ASSERT_TRUE(korvanel::WriteFileAtomic(cutPath, cut, error)) << error;
        const struct {
            std::string typed;  // the operand
            std::string input;  // the file read
            std::string redirect;
        } runs[] = {{file, file, ""}, {cutPath, cutPath, ""}, {"-", file, " < '" + file + "'"}};
        for (const auto& run : runs) {
            SCOPED_TRACE(run.typed + " reading " + run.input);
            CSong song;
            const auto loaded = korvanel::LoadSongFile(run.input, song, error);
            ASSERT_TRUE(loaded) << error;
            const bool stdinRun = run.typed == "-";
            const std::string name = stdinRun ? "(standard input)" : korvanel::WindowFullPath(run.typed);
            const korvanel::Listing listing = korvanel::BuildListing(name, song);
            const auto expected = listing.LogBytes();
            const bool whole = loaded->outcome.code == korvanel::kLoadHeaderOk;

            ::unlink((m_tmp / "SMF.log").c_str());
            const CliResult log = Cli(m_tmp.Path(), "log '" + run.typed + "'" + run.redirect);
            EXPECT_EQ(log.status, whole ? 0 : 1) << log.err;
            EXPECT_EQ(log.err, whole ? std::string()
                                     : korvanel::ShownName(stdinRun ? name : run.typed) + ": " +
                                           korvanel::LoadCodeMessage(loaded->outcome.code) + "\n");
            ASSERT_EQ(Slurp(m_tmp / "SMF.log"),
                      std::string(reinterpret_cast<const char*>(expected.data()), expected.size()));
        }
    }
}

// A log that fails part way (the file size limit, as a full disk would) ends with exit 2
// and the reason, after the load's own message; the previous log stays as it was and
// nothing is left beside it.
TEST_F(ListCli, ALogThatFailsPartWayLeavesThePreviousLogAndNothingElse)
{
    // A listing of several chunks (some MB) from the first of two tracks; the second has
    // a broken mark, a structural error after which what loaded is still written.
    std::vector<uint8_t> body;
    for (int i = 0; i < 400000; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    using namespace korvanel::test;
    const Bytes song = Header(1, 2, 96) + Track(body) + Text("MTrx") + DWord(0);
    const std::string work = m_tmp / "work";
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    std::string error;
    ASSERT_TRUE(korvanel::WriteFileAtomic(work + "/song.mid", song, error)) << error;
    ASSERT_TRUE(korvanel::WriteFileAtomic(work + "/SMF.log", std::vector<uint8_t>{'o', 'l', 'd'}, error)) << error;
    CSong loaded;
    const auto outcome = korvanel::ReadSong(song, loaded);
    ASSERT_NE(outcome.code, korvanel::kLoadHeaderOk);

    // 2 MiB in the shell's 512-byte blocks (4 MiB in 1024-byte ones): past the first chunk.
    const CliResult log = korvanel::test::RunCommand(
        "cd '" + work + "' && ulimit -f 4096 && '" KORVANEL_CLI "' log song.mid", m_tmp.Path());
    EXPECT_EQ(log.status, 2);
    const std::string told = "song.mid: " + std::string(korvanel::LoadCodeMessage(outcome.code)) + "\n";
    EXPECT_EQ(log.err.substr(0, told.size()), told) << log.err;
    EXPECT_NE(log.err.find("korvanel-cli: Could not save \"SMF.log\": " + std::string(std::strerror(EFBIG))),
              std::string::npos)
        << log.err;
    EXPECT_NE(log.err.find("The previous file is unchanged."), std::string::npos) << log.err;
    EXPECT_EQ(Slurp(work + "/SMF.log"), "old");
    EXPECT_EQ(Entries(work), (std::vector<std::string>{"SMF.log", "song.mid"})) << "no temporary is left";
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
