// korvanel-cli check and resave, run as a user would: exit status, standard error, and
// what resave writes (read back) or leaves alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/file_io.h"
#include "document/smf.h"
#include "tests/document/smf_bytes.h"

namespace korvanel::test {
namespace {

struct CliRun {
    int status;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvanel-cli.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Path(const char* name) const { return m_dir + "/" + name; }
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
    CliRun Cli(const std::string& args)
    {
        const std::string errPath = Path("stderr.txt");
        const std::string command = std::string("'") + KORVANEL_CLI + "' " + args + " >/dev/null 2>'" + errPath + "'";
        const int raw = std::system(command.c_str());
        Bytes err;
        std::string error;
        ReadFileBytes(errPath, err, error);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
    }
    bool Exists(const char* name) const
    {
        struct stat st;
        return ::stat(Path(name).c_str(), &st) == 0;
    }

    std::string m_dir;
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
    EXPECT_EQ(r.err, "ファイルヘッダマーク(MThd)が不正です.\n");
    r = Cli("check " + Path("short.mid"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "トラックヘッダマーク(MTrk)が不正です.\n");
    r = Cli("check " + Path("missing.mid"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.mid"), std::string::npos) << r.err;
    EXPECT_EQ(Cli("check").status, 2);
    EXPECT_EQ(Cli("check a b").status, 2);
}

TEST_F(CliTest, ResaveWritesOnlyAWholeLoad)
{
    Put("good.mid", kGood);
    CliRun r = Cli("resave " + Path("good.mid") + " " + Path("out.mid"));
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes expected = Header(0, 1, 96) + Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00});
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

}  // namespace
}  // namespace korvanel::test
