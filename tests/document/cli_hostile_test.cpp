// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile inputs through korvanel-cli, as a user or a script meets them: a folder, an
// endless device, a named pipe with no writer, names with a newline or an escape
// sequence. Every command that reads a file ends at once with exit 2 and one plain line,
// under a 100 MB address-space limit. `timeout` only guards against a hang; nothing is
// timed. Standard input ("-") is read mark first and no further than its limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/support/run_command.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

// The shell words before korvanel-cli: a hang guard and the memory cap (AddressSanitizer
// cannot start under an address-space limit, so its build runs without the cap).
std::string Guard()
{
#ifdef KORVANEL_TEST_ASAN
    return "timeout -s KILL 20 ";
#else
    return "ulimit -v 102400 && timeout -s KILL 20 ";
#endif
}

// A word for sh: single quotes keep a newline or an escape byte as they are.
std::string Sh(const std::string& word)
{
    return "'" + word + "'";
}

bool HasControlBytes(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

class CliHostile : public ::testing::Test {
protected:
    CommandResult Cli(const std::string& args)
    {
        return RunCommand("cd " + Sh(m_tmp.Path()) + " && " + Guard() + Sh(KORVANEL_CLI) + " " + args, m_tmp.Path());
    }
    ScratchDir m_tmp;
};

TEST_F(CliHostile, EveryCommandRefusesWhatIsNoRegularFileWithOneLine)
{
    const std::string fifo = m_tmp / "pipe.mid";
    const std::string newlineFifo = m_tmp / "two\nlines.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody ever opens it for writing
    ASSERT_EQ(::mkfifo(newlineFifo.c_str(), 0600), 0);
    const std::string escapeName = m_tmp / "gone\033[2J.mid";
    ASSERT_EQ(::mkdir((m_tmp / "folder.mid").c_str(), 0700), 0);

    const struct {
        const char* what;
        std::string path;
        std::string says;
    } inputs[] = {
        {"a folder", m_tmp / "folder.mid", "\": it is a folder, not a file."},
        {"/dev/zero", "/dev/zero", "\"/dev/zero\": it is a device, not a regular file."},
        {"/dev/urandom", "/dev/urandom", "\"/dev/urandom\": it is a device, not a regular file."},
        {"a FIFO with no writer", fifo, "pipe.mid\": it is a named pipe (FIFO), not a regular file."},
        {"a FIFO named with a newline", newlineFifo, "two\\nlines.mid\": it is a named pipe (FIFO)"},
        {"a missing name with an escape sequence", escapeName, "gone\\033[2J.mid\": "},
    };
    const std::vector<std::string> commands = {"check @",          "list @",           "log @",
                                               "resave @ out.mid", "render @ out.ops", "play @"};
    for (const auto& input : inputs) {
        for (const std::string& command : commands) {
            const std::string args =
                command.substr(0, command.find('@')) + Sh(input.path) + command.substr(command.find('@') + 1);
            SCOPED_TRACE(std::string(input.what) + ": " + command);
            const CommandResult r = Cli(args);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.out, "");
            ASSERT_FALSE(r.err.empty());
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
            EXPECT_FALSE(HasControlBytes(r.err.substr(0, r.err.size() - 1))) << r.err;
            EXPECT_EQ(r.err.rfind("korvanel-cli: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(input.says), std::string::npos) << r.err;
        }
    }
    struct stat st;
    EXPECT_NE(::stat((m_tmp / "out.mid").c_str(), &st), 0) << "nothing is written";
    EXPECT_NE(::stat((m_tmp / "out.ops").c_str(), &st), 0);
    EXPECT_NE(::stat((m_tmp / "SMF.log").c_str(), &st), 0);
}

// A broken settings file on top: its bad line is named once in plain words, the input's
// own line follows, and no developer assertion or hang comes of it. (Two problems, two
// lines: the one-line rule above is for the input alone.)
TEST_F(CliHostile, ABrokenSettingsFileIsNamedOnceBesideTheInputsLine)
{
    ASSERT_EQ(::mkdir((m_tmp / "cfg").c_str(), 0700), 0);
    const std::vector<uint8_t> settings = {'[', 'K', 'o', 'r', 'v', 'a', 'n', 'e', 'l', ']', '\n', '=', '5', '\n'};
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(m_tmp / "cfg/korvanel.conf", settings, error)) << error;
    ASSERT_EQ(::mkfifo((m_tmp / "pipe.mid").c_str(), 0600), 0);
    for (const std::string& input : {m_tmp / "pipe.mid", std::string("/dev/zero")}) {
        SCOPED_TRACE(input);
        const CommandResult r =
            RunCommand("cd " + Sh(m_tmp.Path()) + " && export XDG_CONFIG_HOME=" + Sh(m_tmp / "cfg") + " && " + Guard() +
                           Sh(KORVANEL_CLI) + " play " + Sh(input),
                       m_tmp.Path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.find("assert"), std::string::npos) << r.err;
        const size_t first = r.err.find('\n');
        ASSERT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n', first + 1), r.err.size() - 1) << "two lines: " << r.err;
        EXPECT_NE(r.err.find("korvanel.conf"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("not a regular file."), std::string::npos) << r.err;
    }
}

// The attack of a shared folder: another user leaves "SMF.log" (or the OUT a script is
// known to use) as a link to a file of the victim's, and a song whose name carries a
// shell line. Nothing is written through the link: one plain line, exit 2. The user's
// own link in the same folder is followed.
TEST_F(CliHostile, ALinkAnotherUserLeftInASharedFolderIsNeverWrittenThrough)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    const std::string shared = m_tmp / "shared";
    const std::string victim = m_tmp / "bashrc";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::vector<uint8_t> secret = {'o', 'w', 'n', '\n'};
    const std::vector<uint8_t> song = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                       96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(victim, secret, error)) << error;
    ASSERT_TRUE(WriteFileAtomic(shared + "/a\ncd;touch PWNED #\n.mid", song, error)) << error;
    ASSERT_TRUE(WriteFileAtomic(shared + "/song.mid", song, error)) << error;
    for (const char* name : {"SMF.log", "out.mid", "out.ops"}) {
        const std::string link = shared + "/" + name;
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    }
    auto inShared = [&](const std::string& args) {
        return RunCommand("cd " + Sh(shared) + " && " + Guard() + Sh(KORVANEL_CLI) + " " + args, m_tmp.Path());
    };
    for (const char* args : {"log a*.mid", "resave song.mid out.mid", "render song.mid out.ops"}) {
        SCOPED_TRACE(args);
        const CommandResult r = inShared(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find("refusing to write through a symbolic link owned by another user in a shared folder"),
                  std::string::npos)
            << r.err;
        std::vector<uint8_t> now;
        ASSERT_TRUE(ReadFileBytes(victim, now, error)) << error;
        EXPECT_EQ(now, secret);
    }
    struct stat st {};
    for (const char* name : {"SMF.log", "out.mid", "out.ops"}) {
        ASSERT_EQ(::lstat((shared + "/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_NE(::stat((shared + "/PWNED").c_str(), &st), 0);

    ASSERT_EQ(::lchown((shared + "/SMF.log").c_str(), 0, 0), 0);  // now the user's own
    const CommandResult own = inShared("log song.mid");
    EXPECT_EQ(own.status, 0) << own.err;
    std::vector<uint8_t> now;
    ASSERT_TRUE(ReadFileBytes(victim, now, error)) << error;
    EXPECT_NE(now, secret) << "the user's own link is followed";
    ASSERT_EQ(::lstat((shared + "/SMF.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(CliHostile, StandardInputIsReadMarkFirstAndNoFurtherThanItsLimit)
{
    // Endless bytes that are no song: four are read, and the header is refused.
    CommandResult r = RunCommand("cat /dev/zero | { " + Guard() + Sh(KORVANEL_CLI) + " check -; }", m_tmp.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "(standard input): ファイルヘッダマーク(MThd)が不正です.\n");
    // An endless song: read up to the limit (or the memory cap), then refused.
    r = RunCommand("{ printf MThd; cat /dev/zero; } | { " + Guard() + Sh(KORVANEL_CLI) + " check -; }", m_tmp.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_TRUE(r.err.find("more than the 256 MiB") != std::string::npos ||
                r.err.find("not enough memory") != std::string::npos)
        << r.err;
    // A song on standard input loads as from a file.
    const std::vector<uint8_t> song = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                       96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(m_tmp / "song.mid", song, error)) << error;
    r = RunCommand("cat " + Sh(m_tmp / "song.mid") + " | { " + Guard() + Sh(KORVANEL_CLI) + " check -; }",
                   m_tmp.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace korvanel::test
