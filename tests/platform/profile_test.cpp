// SPDX-License-Identifier: GPL-3.0-or-later
// The profile: which lines of a damaged file are kept, how the file is read and
// written (with the reason of a failure), and the profile object telling a failed
// write once while it keeps the values in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/report.h"
#include "platform/profile.h"
#include "platform/profile_file.h"
#include "platform/profile_text.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel {
// Stands in the namespace of ProfileBadLine because GoogleTest finds PrintTo by argument-dependent
// lookup; without it a failed comparison would show raw bytes.
void PrintTo(const ProfileBadLine& b, std::ostream* os)
{
    *os << "{line " << b.line << ", fault " << int(b.fault) << "}";
}
}  // namespace korvanel

namespace fs = std::filesystem;
using namespace korvanel;
using Fault = ProfileLineFault;

namespace {

struct CleanCase {
    const char* name;
    std::string in;
    std::string text;  // kept lines
    // Lines are counted from 1 in the input, not in the kept text, and are expected in the order
    // they stand in the file.
    std::vector<ProfileBadLine> bad;
};

class CleanTest : public ::testing::TestWithParam<CleanCase> {};

// Cleans twice: the kept text must pass a second time unchanged and with nothing reported, so a
// file once rewritten clean raises no complaint at the next reading.
TEST_P(CleanTest, KeepsWhatMakesSenseAndNamesTheRest)
{
    const CleanCase& c = GetParam();
    const CleanProfile clean = CleanProfileText(c.in);
    EXPECT_EQ(clean.text, c.text);
    EXPECT_EQ(clean.bad, c.bad);
    const CleanProfile again = CleanProfileText(clean.text);
    EXPECT_EQ(again.text, clean.text) << "the kept text is kept whole";
    EXPECT_TRUE(again.bad.empty());
}

// Kept text is normalised: a leading byte order mark goes, and CR LF or a lone CR becomes LF.
// Group and key names match without regard to case, so [a] adds its lines to [A], and X=2 replaces
// x=1, with the earlier line reported. A bad header takes the lines up to the next header with it;
// its settings are reported, a comment among them is not. NotText gives its length, 17, because
// the string holds a NUL that would otherwise end it early.
INSTANTIATE_TEST_SUITE_P(
    Lines, CleanTest,
    ::testing::Values(
        CleanCase{"EmptyKey", "[Korvanel]\n=5\nnTempo=100\n", "[Korvanel]\nnTempo=100\n", {{2, Fault::kEmptyKey}}},
        CleanCase{"WhatTheProgramWrites",
                  "[Korvanel]\nTHROUTH=1\nnTempo=120\n[Recent\\ File\\ List]\nfile1=/home/u/曲 1.mid\nfile2=\n",
                  "[Korvanel]\nTHROUTH=1\nnTempo=120\n[Recent\\ File\\ List]\nfile1=/home/u/曲 1.mid\nfile2=\n",
                  {}},
        CleanCase{"CommentsBlanksAndLineEnds",
                  "\xEF\xBB\xBF# mine\r\n[A]\r\n\r\n ; note\rk = v \n",
                  "# mine\n[A]\n\n ; note\nk = v \n",
                  {}},
        CleanCase{"NoEqualsAndEscapedEquals", "[A]\njunk\na\\=b=1\n", "[A]\na\\=b=1\n", {{2, Fault::kNoEquals}}},
        CleanCase{"EscapedSpaceOnlyIsEmpty", "[A]\n\\ =1\n", "[A]\n", {{2, Fault::kEmptyKey}}},
        CleanCase{"KeysNoSettingHas",
                  "[A]\n!k=1\na/b=2\n..=3\nkey\xC3\xA9=4\n",
                  "[A]\n",
                  {{2, Fault::kBadKey}, {3, Fault::kBadKey}, {4, Fault::kBadKey}, {5, Fault::kBadKey}}},
        CleanCase{"BadValues",
                  "[A]\na=\"x\"y\"\nb=x\\\nc=\"quoted\"\nd=\xE3\x80\x80x\n",
                  "[A]\nc=\"quoted\"\nd=\xE3\x80\x80x\n",
                  {{2, Fault::kBadValue}, {3, Fault::kBadValue}}},
        CleanCase{"NotText",
                  std::string("[A]\na=\xFF\nb=\0x\nc=1\n", 17),
                  "[A]\nc=1\n",
                  {{2, Fault::kNotText}, {3, Fault::kNotText}}},
        CleanCase{"BadHeaderTakesItsLinesAlong",
                  "[A\nk=1\n# c\n[B]\nk=2\n",
                  "[B]\nk=2\n",
                  {{1, Fault::kBadGroup}, {2, Fault::kInBadGroup}}},
        CleanCase{"HeadersNoGroupHas",
                  "[]\n[/]\n[..]\n[a/b]\n[A] x\n[A\\]\n[B]\n",
                  "[B]\n",
                  {{1, Fault::kBadGroup},
                   {2, Fault::kBadGroup},
                   {3, Fault::kBadGroup},
                   {4, Fault::kBadGroup},
                   {5, Fault::kBadGroup},
                   {6, Fault::kBadGroup}}},
        CleanCase{"HeaderWithComment", "[A] ; mine\nk=1\n", "[A] ; mine\nk=1\n", {}},
        // A group named twice is one group (the library asserted on the second header).
        CleanCase{"GroupTwiceIsOneGroup", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "[A]\nx=1\nz=3\n[B]\ny=2\n", {}},
        CleanCase{"KeyTwiceKeepsTheLast", "[A]\nx=1\ny=0\nX=2\n", "[A]\ny=0\nX=2\n", {{2, Fault::kDuplicateKey}}},
        CleanCase{"SettingsBeforeAnyGroup", "k=1\n[A]\nk=2\n", "k=1\n[A]\nk=2\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks at the decoded settings, which differ from the kept text: escapes are resolved, and spaces
// around the equals sign and enclosing quotes are gone.
TEST(Clean, SettingsAreReadAsTheLibraryReadsThem)
{
    // In the file itself the first value holds two backslashes and then a backslash with t; they
    // decode to one backslash and a tab.
    const CleanProfile clean = CleanProfileText("[Recent\\ File\\ List]\nfile1 = \"/a b\\\\c\\t.mid\"\nfile2=x\\qy\n");
    ASSERT_EQ(clean.settings.size(), 2u);
    EXPECT_EQ(clean.settings[0].group, "Recent File List");
    EXPECT_EQ(clean.settings[0].key, "file1");
    EXPECT_EQ(clean.settings[0].value, "/a b\\c\t.mid");
    EXPECT_EQ(clean.settings[1].value, "xy") << "an unknown escape drops its character";
    // Found by fuzzing: the library drops the whole escaped character, not one byte of it.
    EXPECT_EQ(CleanProfileText("k=a\\\xEF\xBB\xBF"
                               "b\n")
                  .settings.at(0)
                  .value,
              "ab");
}

TEST(Clean, TheUserIsToldTheFirstLinesAndHowManyMore)
{
    std::vector<ProfileBadLine> bad;
    for (size_t line = 1; line <= 7; ++line) bad.push_back({line, Fault::kNoEquals});
    const std::string text = BadProfileLinesText("/h/.config/korvanel.conf", bad);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    EXPECT_EQ(text.rfind("設定ファイル /h/.config/korvanel.conf の次の行は意味をなさないので読み飛ばしました: 1 行目 "
                         "(「=」がありません), 2 行目",
                         0),
              0u)
        << text;
    // Of the seven bad lines five are named, and the other 7 - 5 = 2 are only counted.
    EXPECT_NE(text.find("5 行目 (「=」がありません) ほか 2 行."), std::string::npos) << text;
    EXPECT_EQ(text.find("6 行目"), std::string::npos) << text;
}

// Opened as binary so that line ends are compared exactly as written; a file that cannot be opened
// gives an empty string.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each write replaces the whole content, so the number in x= tells which write the file holds.
TEST(ProfileFile, WriteMakesFoldersAndKeepsModeAndLinks)
{
    test::ScratchDir dir;
    const fs::path conf = fs::path(dir.Path()) / "a" / "b" / "korvanel.conf";
    // Neither a nor b exists yet; the writer has to make both.
    EXPECT_EQ(WriteProfileFile(conf, "x=1\n").error, 0);
    EXPECT_EQ(Slurp(conf), "x=1\n");
    // A mode set by hand must survive the next write, even if the writer puts a new file in the
    // old one's place.
    ASSERT_EQ(chmod(conf.c_str(), 0600), 0);
    EXPECT_EQ(WriteProfileFile(conf, "x=2\n").error, 0);
    struct stat st {};
    ASSERT_EQ(stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const fs::path link = fs::path(dir.Path()) / "link.conf";
    fs::create_symlink(conf, link);
    // The text must reach the file behind the link while the link itself stays a link; renaming a
    // new file over the link's path would break that.
    EXPECT_EQ(WriteProfileFile(link, "x=3\n").error, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(conf), "x=3\n");
    // Counts the entries of the settings file's folder. The link lies in the scratch folder above,
    // so the settings file alone is expected here.
    EXPECT_EQ(std::distance(fs::directory_iterator(conf.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

// The settings live in the user's own folder: a link there is followed whoever owns it
// and whatever folder holds it (the song and log writer refuse such a link in a shared
// sticky folder; the settings' writer is not that writer).
TEST(ProfileFile, ALinkOfAnotherUserIsStillWrittenThrough)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    test::ScratchDir dir;
    const fs::path shared = fs::path(dir.Path()) / "shared";
    fs::create_directories(shared);
    // World-writable with the sticky bit, the way /tmp is usually set up.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path conf = fs::path(dir.Path()) / "korvanel.conf";
    const fs::path link = shared / "korvanel.conf";
    ASSERT_EQ(WriteProfileFile(conf, "x=1\n").error, 0);
    fs::create_symlink(conf, link);
    // lchown changes the owner of the link itself; chown would follow it and change the settings
    // file instead.
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    EXPECT_EQ(WriteProfileFile(link, "x=4\n").error, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(conf), "x=4\n");
}

TEST(ProfileFile, WriteFailuresNameTheReasonAndWhere)
{
    test::ScratchDir dir;
    const fs::path root = dir.Path();
    // A folder takes the very name the settings file should have.
    fs::create_directories(root / "folder" / "korvanel.conf");
    const ProfileFileError isFolder = WriteProfileFile(root / "folder" / "korvanel.conf", "x=1\n");
    EXPECT_EQ(isFolder.error, EISDIR);
    EXPECT_EQ(isFolder.path, root / "folder" / "korvanel.conf");
    std::ofstream(root / "file") << "x";
    const ProfileFileError parentIsFile = WriteProfileFile(root / "file" / "config" / "korvanel.conf", "x=1\n");
    EXPECT_EQ(parentIsFile.error, ENOTDIR);
    // The path reported is the one in the way, the plain file, and not the settings file that was
    // asked for.
    EXPECT_EQ(parentIsFile.path, root / "file");
    // The message is built from a given error and path alone, so neither has to exist on the disk.
    EXPECT_EQ(ProfileWriteFailedText("/c/korvanel.conf", {ENOTDIR, "/c"}),
              "設定を /c/korvanel.conf に保存できません (フォルダであるべきところがファイルです: /c). "
              "変更した設定はこのまま使えますが, 終了すると失われます.");
    EXPECT_EQ(ProfileErrorReason(EROFS), "読み取り専用のファイルシステムです");
}

TEST(ProfileFile, ReadTakesOnlyRegularFilesOfSensibleSize)
{
    test::ScratchDir dir;
    const fs::path root = dir.Path();
    EXPECT_EQ(ReadProfileFile(root / "missing").status, ProfileReadStatus::kMissing);
    fs::create_directories(root / "folder");
    // A folder in the file's place reads as missing, not as unreadable; only a write there fails,
    // with EISDIR.
    EXPECT_EQ(ReadProfileFile(root / "folder").status, ProfileReadStatus::kMissing);
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    // A plain open of a FIFO for reading waits until someone opens it for writing, which would
    // hang the test here.
    const ProfileRead fifo = ReadProfileFile(root / "fifo");  // no writer: must not block
    EXPECT_EQ(fifo.status, ProfileReadStatus::kUnreadable);
    EXPECT_EQ(fifo.failure.error, EINVAL);
    // One byte over the limit, the smallest size that must be refused.
    std::ofstream(root / "big") << std::string(kMaxProfileBytes + 1, 'x');
    EXPECT_EQ(ReadProfileFile(root / "big").failure.error, EFBIG);
    std::ofstream(root / "ok") << "[A]\nk=1\n";
    const ProfileRead ok = ReadProfileFile(root / "ok");
    EXPECT_EQ(ok.status, ProfileReadStatus::kRead);
    EXPECT_EQ(ok.bytes, "[A]\nk=1\n");
}

// The profile object of the process, opened and closed around each case.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reporter captures this fixture, so it must not stay installed after the test; the
        // one it replaces is kept for TearDown.
        m_previous = SetErrorReporter([this](const std::string& text) { m_told.push_back(text); });
    }
    // The profile is closed while the test's reporter is still installed, so whatever closing
    // reports goes to m_told and not to the previous reporter.
    void TearDown() override
    {
        CloseProfile();
        SetErrorReporter(m_previous);
        unsetenv("XDG_CONFIG_HOME");
    }
    // Reads nothing itself: it closes the old profile and names the new folder, and the test's
    // first profile call then opens the file there. Files a test needs must therefore be in place
    // before that call.
    void Open(const fs::path& config)
    {
        CloseProfile();
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    test::ScratchDir m_dir;
    // Messages in the order they were reported; the tests check their number as well as their
    // words.
    std::vector<std::string> m_told;
    ErrorReporter m_previous;
};

TEST_F(ProfileTest, FailedWriteIsToldOnceAndTheValuesStayInMemory)
{
    const fs::path config = fs::path(m_dir.Path()) / "config";
    // A folder named like the settings file makes writes fail but reads as a missing file, so the
    // only message comes from the failed write.
    fs::create_directories(config / "korvanel.conf");
    Open(config);
    ProfileWriteString("Korvanel", "nTempo", "99");
    EXPECT_FALSE(ProfileFlush());
    // A second change and a second failed flush, to show that the failure is not reported again.
    ProfileWriteInt("Korvanel", "OutDevNum", 2);
    EXPECT_FALSE(ProfileFlush());
    EXPECT_EQ(ProfileReadString("Korvanel", "nTempo", ""), "99");
    EXPECT_EQ(ProfileReadInt("Korvanel", "OutDevNum", 0), 2);
    // Closed before the messages are counted, so that one reported on closing would be noticed
    // too.
    CloseProfile();
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_EQ(m_told[0], "設定を " + (config / "korvanel.conf").string() +
                             " に保存できません (同じ名前のフォルダがあります). 変更した設定はこのまま使えますが, "
                             "終了すると失われます.");
}

TEST_F(ProfileTest, WriteThatFailedIsStoredWhenTheWayIsClearAgain)
{
    const fs::path config = fs::path(m_dir.Path()) / "config";
    fs::create_directories(config / "korvanel.conf");
    Open(config);
    ProfileWriteString("Korvanel", "nTempo", "99");
    EXPECT_FALSE(ProfileFlush());
    fs::remove(config / "korvanel.conf");
    // No value is set between the two flushes, so this succeeds only because the failed one left
    // the change waiting to be written.
    EXPECT_TRUE(ProfileFlush());
    EXPECT_EQ(Slurp(config / "korvanel.conf"), "[Korvanel]\nnTempo=99\n");
    // The one message is from the first flush; the write that succeeds adds none.
    EXPECT_EQ(m_told.size(), 1u);
}

TEST_F(ProfileTest, DamagedFileIsReadAsFarAsItMakesSenseAndRewrittenClean)
{
    const fs::path config = fs::path(m_dir.Path()) / "config";
    fs::create_directories(config);
    std::ofstream(config / "korvanel.conf") << "[Korvanel]\n=5\nnTempo=100\n[Korvanel]\nnCh1=3\n";
    Open(config);
    EXPECT_EQ(ProfileReadInt("Korvanel", "nTempo", 0), 100);
    EXPECT_EQ(ProfileReadString("Korvanel", "nCh1", ""), "3");
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_NE(m_told[0].find("2 行目 (「=」の前に名前がありません)"), std::string::npos) << m_told[0];
    ProfileWriteInt("Korvanel", "nTempo", 90);
    EXPECT_TRUE(ProfileFlush());
    // The rewritten file has lost the bad line and the second header, and nTempo keeps its place
    // with the new value.
    EXPECT_EQ(Slurp(config / "korvanel.conf"), "[Korvanel]\nnTempo=90\nnCh1=3\n");
}

TEST_F(ProfileTest, FileThatCannotBeReadIsToldAndNeverWrittenOver)
{
    const fs::path config = fs::path(m_dir.Path()) / "config";
    fs::create_directories(config);
    // All number signs, so the content would be one harmless comment line; the size alone makes it
    // unreadable.
    std::ofstream(config / "korvanel.conf") << std::string(kMaxProfileBytes + 10, '#');
    Open(config);
    // With nothing read, the caller's default comes back.
    EXPECT_EQ(ProfileReadInt("Korvanel", "nTempo", 120), 120);
    ProfileWriteInt("Korvanel", "nTempo", 90);
    // The flush is refused although the path could be written: storing one setting would destroy a
    // file whose content was never seen.
    EXPECT_FALSE(ProfileFlush());
    EXPECT_EQ(fs::file_size(config / "korvanel.conf"), kMaxProfileBytes + 10);
    // The single message is about reading; the refused flush adds none of its own.
    ASSERT_EQ(m_told.size(), 1u);
    EXPECT_NE(m_told[0].find("を読めません (ファイルが大きすぎます)"), std::string::npos) << m_told[0];
}

}  // namespace

namespace {

// korvanel-cli with a damaged settings file: one plain line on standard error naming
// the left-out line, and no developer's assertion (it used to print wx's).
TEST(ProfileCli, DamagedSettingsAreToldInOneLine)
{
    test::ScratchDir dir;
    std::ofstream(fs::path(dir.Path()) / "korvanel.conf") << "[Korvanel]\n=5\nOutDevNum=0\n";
    // The quotes keep paths with spaces whole, and JACK_NO_START_SERVER stops the JACK library
    // from starting a server, so the run does not depend on the machine's sound setup.
    const std::string command = "XDG_CONFIG_HOME='" + dir.Path() + "' KORVANEL_MIDI_API=jack JACK_NO_START_SERVER=1 '" +
                                KORVANEL_CLI + "' rhythm --seconds 0.1";
    // The exit status is not checked; only standard error matters here.
    const test::CommandResult result = test::RunCommand(command, dir.Path());
    const std::string line = "設定ファイル " + dir.Path() +
                             "/korvanel.conf の次の行は意味をなさないので読み飛ばしました: "
                             "2 行目 (「=」の前に名前がありません). ";
    // Position 0 means that nothing is printed before the message.
    EXPECT_EQ(result.err.find(line), 0u) << result.err;
    // Searching from position 1 passes over the message at the start and finds only a repeat.
    EXPECT_EQ(result.err.find(line, 1), std::string::npos) << "told once\n" << result.err;
    EXPECT_EQ(result.err.find("assert"), std::string::npos) << result.err;
    // wxWidgets names its source file fileconf.cpp in its own assertions about settings files.
    EXPECT_EQ(result.err.find("fileconf"), std::string::npos) << result.err;
}

}  // namespace
