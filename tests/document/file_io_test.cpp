// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and the atomic save: what it writes reads back, a failed save keeps
// the old file and leaves no temporary behind, permissions and read-only files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "document/file_io.h"

namespace korvanel {
namespace {

// Runs ReadFileBytes, WriteFileAtomic and AtomicFileWriter on real files in a fresh folder under
// /tmp, made by SetUp and removed by TearDown. Tests save over a chosen starting state, then judge
// the folder itself: Read gives the bytes on disk, Mode the permission bits, and Entries shows a
// temporary left behind. The entry counts are exact because the folder holds nothing but what the
// test put there. Two tests lower the file size limit and ignore SIGXFSZ; both settings belong to
// the whole process, so they are put back before the next test relies on them.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/korvanel-fileio.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // Entries returns a finished list, so files are not removed while the folder is being
        // read. unlink takes a symbolic link and not its target. Subfolders are not handled: rmdir
        // needs an empty folder, so a test that makes one must remove it itself.
        for (const std::string& name : Entries()) ::unlink((m_dir + "/" + name).c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                // Only the two standard entries are skipped. Other names starting with a dot are
                // kept, so a hidden temporary file is counted too.
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            }
            ::closedir(d);
        }
        return names;
    }
    std::vector<uint8_t> Read(const std::string& path) const
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
        return bytes;
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Drops the file type bits and keeps the permissions with setuid, setgid and sticky. If
        // stat fails, the zeroed struct gives 0.
        return st.st_mode & 07777;
    }

    std::string m_dir;
};

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};
// Longer than kOld (14 bytes against 4) and with zero bytes inside, so a write that stopped at a
// zero would not read back equal.
const std::vector<uint8_t> kNew = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 0};

TEST_F(FileIoTest, WritesANewFileAndReadsItBack)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("song.mid"), kNew, error)) << error;
    EXPECT_EQ(Read(Path("song.mid")), kNew);
    EXPECT_EQ(Entries(), std::vector<std::string>{"song.mid"}) << "no temporary file is left";
    // umask can only be read by setting it, so it is cleared and restored at once. With a mask of
    // 022 the new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Mode(Path("song.mid")), 0666 & ~mask);
}

TEST_F(FileIoTest, ReplacesAFileKeepingItsPermissionBits)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("song.mid"), kOld, error));
    // Under the common umask 022 a new file would get 0644, so 0640 afterwards shows that the bits
    // came from the replaced file.
    ASSERT_EQ(::chmod(Path("song.mid").c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("song.mid"), kNew, error)) << error;
    EXPECT_EQ(Read(Path("song.mid")), kNew);
    EXPECT_EQ(Mode(Path("song.mid")), 0640u);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(FileIoTest, WritesThroughASymbolicLink)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("real.mid"), kOld, error));
    ASSERT_EQ(::symlink(Path("real.mid").c_str(), Path("link.mid").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("link.mid"), kNew, error)) << error;
    struct stat st {};
    // lstat describes the link itself; stat would follow it and hide a link that had been replaced
    // by a regular file.
    ASSERT_EQ(::lstat(Path("link.mid").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(Read(Path("real.mid")), kNew);
}

TEST_F(FileIoTest, AFailedWriteKeepsTheOldFile)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("song.mid"), kOld, error));
    // A file size limit makes the write fail part way, as a full disk would.
    const std::vector<uint8_t> big(64 * 1024, 0x55);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, the
    // reason looked for in the message below.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is lifted, so that test output sent to a file
    // is not cut by it.
    const bool ok = WriteFileAtomic(Path("song.mid"), big, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(Path("song.mid")), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(Read(Path("song.mid")), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"song.mid"}) << "the temporary file is removed";
}

// The writer in pieces, over the unnamed file and the named temporary of the fallback,
// onto an old file and onto none: what it commits reads back whole; a write that fails
// part way (the file size limit, as a full disk would), a discard and a writer dropped
// unfinished all leave the old file (or none) and no temporary.
TEST_F(FileIoTest, AWriterInPiecesPublishesOnlyWhatItCommits)
{
    enum class End { kCommit, kFailPartWay, kDiscard, kDrop };
    // The running totals are 2, 2, 702, 1402 and 1403 bytes. The empty piece must count as a
    // successful write.
    const std::vector<std::vector<uint8_t>> pieces = {
        {'M', 'T'}, {}, std::vector<uint8_t>(700, 'x'), std::vector<uint8_t>(700, 'y'), {'z'}};
    std::vector<uint8_t> whole;
    for (const auto& piece : pieces) whole.insert(whole.end(), piece.begin(), piece.end());

    for (const bool unnamed : {true, false}) {
        for (const bool old : {true, false}) {
            for (const End end : {End::kCommit, End::kFailPartWay, End::kDiscard, End::kDrop}) {
                SCOPED_TRACE(::testing::Message()
                             << "unnamed " << unnamed << ", old file " << old << ", end " << static_cast<int>(end));
                const std::string path = Path("SMF.log");
                std::string error;
                ::unlink(path.c_str());
                if (old) {
                    ASSERT_TRUE(WriteFileAtomic(path, kOld, error)) << error;
                }
                // Either 1 or 0: the unlink above clears what the previous round left, and only
                // the old file may have been put back.
                const size_t before = Entries().size();

                struct rlimit saved {};
                ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
                auto* previous = ::signal(SIGXFSZ, SIG_IGN);
                {
                    // The inner block ends the writer's life before the final checks, so the kDrop
                    // case tests the destructor's cleanup.
                    AtomicFileWriter writer;
                    ASSERT_TRUE(writer.Open(path, error, {.allowUnnamed = unnamed})) << error;
                    // With allowUnnamed the count must not rise, so this also requires that the
                    // file system under /tmp supports unnamed files.
                    EXPECT_EQ(Entries().size(), before + (unnamed ? 0 : 1)) << "a named temporary is in the folder";
                    if (end == End::kFailPartWay) {
                        struct rlimit small = saved;
                        small.rlim_cur = 1000;  // the fourth piece crosses it
                        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
                    }
                    std::vector<bool> written;
                    // Writing goes on after a failure on purpose: the one-byte last piece must be
                    // refused as well, and the error must still be the first one.
                    for (const auto& piece : pieces) written.push_back(writer.Write(piece, error));
                    ::setrlimit(RLIMIT_FSIZE, &saved);
                    if (end == End::kFailPartWay) {
                        EXPECT_EQ(written, (std::vector<bool>{true, true, true, false, false}));
                        EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
                        // The sentence about the previous file must appear exactly when there was
                        // one, hence the comparison with old.
                        EXPECT_EQ(error.find("The previous file is unchanged.") != std::string::npos, old) << error;
                        EXPECT_FALSE(writer.IsOpen());
                        EXPECT_EQ(Entries().size(), before) << "the temporary goes with the failure";
                        const std::string first = error;
                        EXPECT_FALSE(writer.Commit(error));
                        EXPECT_EQ(error, first) << "a later step tells the first failure";
                    } else {
                        EXPECT_EQ(written, std::vector<bool>(pieces.size(), true)) << error;
                    }
                    if (end == End::kCommit) {
                        EXPECT_TRUE(writer.Commit(error)) << error;
                    }
                    if (end == End::kDiscard) writer.Discard();
                    if (end == End::kDrop) {
                        EXPECT_TRUE(writer.IsOpen());
                    } else {
                        EXPECT_FALSE(writer.IsOpen());
                    }
                    // Checked while the writer still exists: nothing may reach the target path
                    // without a commit, even after all pieces were written.
                    if (end != End::kCommit && old) {
                        EXPECT_EQ(Read(path), kOld) << "the old file until the writer is gone";
                    }
                }
                ::signal(SIGXFSZ, previous);

                struct stat st {};
                if (end == End::kCommit)
                    EXPECT_EQ(Read(path), whole);
                else if (old)
                    EXPECT_EQ(Read(path), kOld);
                else
                    EXPECT_NE(::stat(path.c_str(), &st), 0) << "no file where there was none";
                EXPECT_EQ(Entries().size(), (end == End::kCommit || old) ? 1u : 0u) << "no temporary is left";
            }
        }
    }
}

TEST_F(FileIoTest, RefusesAReadOnlyTarget)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("SMF.log"), kOld, error));
    // The folder stays writable, and a rename over a file asks only for that permission, so the
    // refusal has to come from looking at the target's own mode.
    ASSERT_EQ(::chmod(Path("SMF.log").c_str(), 0444), 0);
    EXPECT_FALSE(WriteFileAtomic(Path("SMF.log"), kNew, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(Read(Path("SMF.log")), kOld);
    EXPECT_EQ(Mode(Path("SMF.log")), 0444u);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(FileIoTest, ErrorsNameTheFileAndTheReason)
{
    std::string error;
    // Starts filled, so the check for empty shows that a failed read clears what the caller passed
    // in.
    std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(ReadFileBytes(Path("missing.mid"), bytes, error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find(Path("missing.mid")), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;

    EXPECT_FALSE(ReadFileBytes(m_dir, bytes, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;

    // Here the parent folder is missing, so the save fails with ENOENT before there is any target
    // to replace.
    EXPECT_FALSE(WriteFileAtomic(Path("no-such-folder/song.mid"), kNew, error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_FALSE(WriteFileAtomic(m_dir, kNew, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST_F(FileIoTest, EmptyFilesReadAndWrite)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path("empty"), {}, error)) << error;
    // The leftover 9 must go: a successful read of a zero-length file replaces the old contents
    // and does not append to them.
    std::vector<uint8_t> bytes = {9};
    ASSERT_TRUE(ReadFileBytes(Path("empty"), bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace korvanel
