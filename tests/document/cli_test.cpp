// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli check and resave, run as a user would: exit status, standard error, and
// what resave writes (read back) or leaves alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "document/file_io.h"
#include "document/smf.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

using CliRun = CommandResult;

class CliTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_tmp / name; }
    void Put(const char* name, const Bytes& bytes)
    {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes, error)) << error;
    }
    Bytes Get(const char* name)
    {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(Path(name), bytes, error)) << error;
        return bytes;
    }
    // Runs korvanel-cli with args; shell is run first in the same shell (e.g. a ulimit).
    CliRun Cli(const std::string& args, const std::string& shell = "")
    {
        return RunCommand(shell + "'" KORVANEL_CLI "' " + args, m_tmp.Path());
    }
    bool Exists(const char* name) const
    {
        struct stat st;
        return ::stat(Path(name).c_str(), &st) == 0;
    }

    ScratchDir m_tmp;
};

const Bytes kGood = Header(0, 1, 96) + Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00});

TEST_F(CliTest, CheckExitCodes)
{
    Put("good.mid", kGood);
    Put("bad.mid", Text("RIFF....."));
    Put("short.mid", Header(0, 2, 96) + Track(kEndOfTrack));

    CliRun r = Cli("check " + Path("good.mid"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = Cli("check " + Path("bad.mid"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Path("bad.mid") + ": ファイルヘッダマーク(MThd)が不正です.\n");
    r = Cli("check " + Path("short.mid"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Path("short.mid") + ": トラックヘッダマーク(MTrk)が不正です.\n");
    r = Cli("check " + Path("missing.mid"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.mid"), std::string::npos) << r.err;
    EXPECT_EQ(Cli("check").status, 2);
    EXPECT_EQ(Cli("check a b").status, 2);
}

TEST_F(CliTest, PlayStartMustBeSecondsFromZeroOn)
{
    // Refused before any file or device is touched.
    for (const char* start : {"-1", "x", "1.5s", "nan", "inf", "5000000"}) {
        const CliRun run = Cli(std::string("play missing.mid --start ") + start);
        EXPECT_EQ(run.status, 2) << start;
        EXPECT_NE(run.err.find("--start needs a number of seconds from 0 on"), std::string::npos)
            << start << ": " << run.err;
    }
}

TEST_F(CliTest, ResaveWritesOnlyAWholeLoad)
{
    Put("good.mid", kGood);
    CliRun r = Cli("resave " + Path("good.mid") + " " + Path("out.mid"));
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes expected =
        Header(0, 1, 96) + Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(Get("out.mid"), expected);

    Put("cut.mid", Cut(kGood, 2));
    r = Cli("resave " + Path("cut.mid") + " " + Path("out2.mid"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("予期しないところでファイルエンドに達しました."), std::string::npos) << r.err;
    EXPECT_FALSE(Exists("out2.mid")) << "nothing is written after an error";

    // An existing output that may not be written stays as it was.
    Put("locked.mid", Text("keep"));
    ASSERT_EQ(::chmod(Path("locked.mid").c_str(), 0444), 0);
    r = Cli("resave " + Path("good.mid") + " " + Path("locked.mid"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("locked.mid"), std::string::npos) << r.err;
    EXPECT_EQ(Get("locked.mid"), Text("keep"));

    EXPECT_EQ(Cli("resave " + Path("missing.mid") + " " + Path("out3.mid")).status, 2);
    EXPECT_FALSE(Exists("out3.mid"));
    EXPECT_EQ(Cli("resave " + Path("good.mid")).status, 2);
}

// A song larger than the memory there is: every command that loads a file says so and
// exits 2, instead of aborting; list and log, which list as they read, need only the
// file's bytes and list it. The address space is limited with ulimit -v, which a build under
// AddressSanitizer cannot start with.
TEST_F(CliTest, OutOfMemoryIsReportedByEveryCommand)
{
#ifdef KORVANEL_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    // 6,000,000 notes in running status: 18 MB of file, far more than 64 MB as events.
    Bytes body = {0x00, 0x90, 0x3C, 0x40};
    body.reserve(18'000'010);
    for (int i = 0; i < 6'000'000; ++i) body.insert(body.end(), {0x00, 0x3C, 0x40});
    Put("huge.mid", Header(0, 1, 96) + Track(body + kEndOfTrack));
    Put("good.mid", kGood);
    const std::string limit = "cd '" + m_tmp.Path() + "' && ulimit -v 65536 && ";  // log writes SMF.log here
    ASSERT_EQ(Cli("check " + Path("good.mid"), limit).status, 0) << "the limit leaves too little to start at all";

    const std::string huge = Path("huge.mid");
    for (const std::string& args :
         {"check " + huge, "resave " + huge + " " + Path("out.mid"), "render " + huge + " " + Path("out.ops")}) {
        SCOPED_TRACE(args);
        const CliRun r = Cli(args, limit);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "korvanel-cli: there is not enough memory for this song.\n");
    }
    EXPECT_FALSE(Exists("out.mid"));
    EXPECT_FALSE(Exists("out.ops"));
    for (const std::string& args : {"list " + huge + " >/dev/null", "log " + huge}) {
        SCOPED_TRACE(args);
        const CliRun listed = Cli(args, limit);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.err, "");
    }
    // Every line: the header's four, the track's heading, each note's and the end's.
    const Bytes log = Get("SMF.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), uint8_t('\n')), 4 + 1 + 6'000'001 + 1);
}

// More jobs than threads can be started under the address-space limit: the threads there
// are take every file, with the output of one job at a time, instead of the process
// aborting.
TEST_F(CliTest, JobsBeyondTheThreadsThereAreRunOnFewer)
{
#ifdef KORVANEL_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    std::string files;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "song-" + std::to_string(i) + ".mid";
        Put(name.c_str(), kGood);
        files += " " + name;
    }
    const std::string limit = "cd '" + m_tmp.Path() + "' && ulimit -v 150000 && ";
    const CliRun one = Cli("info --json" + files, limit);
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* jobs : {"64", "1024"}) {
        SCOPED_TRACE(jobs);
        CliRun r = Cli(std::string("check -j") + jobs + files, limit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        r = Cli(std::string("info --json -j") + jobs + files, limit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, one.out);
    }
}

}  // namespace
}  // namespace korvanel::test
