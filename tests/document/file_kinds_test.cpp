// SPDX-License-Identifier: GPL-3.0-or-later
// What is not a regular file is refused before it is opened; a song is read mark first;
// streams stop at their limit; the write checks and the write that never replaces; a
// save leaves nothing behind, with unnamed files or without them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "tests/support/temp_dir.h"

namespace korvanel {
namespace {

using Bytes = std::vector<uint8_t>;

// Fourteen bytes, so a whole read can be told from one that stopped after the four-byte mark.
const Bytes kSong = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96};

// Gives each test a scratch folder, with Put to place a file through the atomic save and Entries
// to list what is left.
class FileKinds : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir / name; }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_dir.Path().c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
    void Put(const std::string& name, const Bytes& bytes)
    {
        std::string error;
        // A failed assertion here returns from Put only; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes, error)) << error;
    }
    test::ScratchDir m_dir;
};

TEST_F(FileKinds, WhatIsNotARegularFileIsRefusedInPlainWordsWithoutOpeningIt)
{
    ASSERT_EQ(::mkfifo(Path("fifo.mid").c_str(), 0600), 0);  // no writer: an open would wait
    // The target is relative, so it is looked up in the link's own folder.
    ASSERT_EQ(::symlink("fifo.mid", Path("link-to-fifo.mid").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("sock.mid");
    // sun_path is a fixed array and strcpy checks nothing, so the length is tested first. Strictly
    // less leaves room for the closing zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // bind is what creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {m_dir.Path(), "it is a folder, not a file."},
        {"/dev/zero", "it is a device, not a regular file."},
        {"/dev/urandom", "it is a device, not a regular file."},
        {"/dev/null", "it is a device, not a regular file."},
        {Path("fifo.mid"), "it is a named pipe (FIFO), not a regular file."},
        {Path("link-to-fifo.mid"), "it is a named pipe (FIFO), not a regular file."},
        {socketPath, "it is a socket, not a regular file."},
    };
    for (const auto& c : cases) {
        // Both readers have the same signature and must refuse with the same words, so one loop
        // calls them through pointers.
        for (auto read : {&ReadFileBytes, &ReadSongFileBytes}) {
            Bytes bytes = {1};
            std::string error;
            EXPECT_FALSE(read(c.path, bytes, error)) << c.path;
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(error, "Cannot read \"" + c.path + "\": " + c.says);
        }
        // Zero is a valid size for an empty file, so -1 marks what is not a regular file.
        EXPECT_EQ(RegularFileSize(c.path), -1) << c.path;
    }
    ::close(sock);
}

TEST_F(FileKinds, ASongIsReadMarkFirstAndWholeOnlyWhenItStartsWithTheMark)
{
    // A large file that is no song: only its first four bytes are read.
    const int fd = ::open(Path("big.wav").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "RIFF", 4), 4);
    // The file grows without data being written. The LL matters: shifting a 32-bit int by 34 is
    // undefined.
    ASSERT_EQ(::ftruncate(fd, 1LL << 34), 0);  // 16 GiB, sparse
    ::close(fd);
    Bytes bytes;
    std::string error;
    // A missing mark is not a read failure: the call succeeds and hands over just the four bytes.
    ASSERT_TRUE(ReadSongFileBytes(Path("big.wav"), bytes, error)) << error;
    EXPECT_EQ(bytes, (Bytes{'R', 'I', 'F', 'F'}));
    EXPECT_EQ(RegularFileSize(Path("big.wav")), 1LL << 34);

    Put("song.mid", kSong);
    ASSERT_TRUE(ReadSongFileBytes(Path("song.mid"), bytes, error)) << error;
    EXPECT_EQ(bytes, kSong);
    // Shorter than the mark itself: the two bytes come back as they are, again as a success.
    Put("short.mid", {'M', 'T'});
    ASSERT_TRUE(ReadSongFileBytes(Path("short.mid"), bytes, error)) << error;
    EXPECT_EQ(bytes, (Bytes{'M', 'T'}));
    Put("empty.mid", {});
    ASSERT_TRUE(ReadSongFileBytes(Path("empty.mid"), bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

// Feeds bytes into a pipe from a thread, as a shell pipeline would, and reads it.
bool ReadPipe(const Bytes& fed, size_t limit, Bytes& bytes, std::string& error)
{
    int ends[2];
    if (::pipe(ends) != 0) return false;
    // A pipe holds a limited amount, 64 KiB by default on Linux. Writing 300 KiB from the reading
    // thread would block before the read could begin.
    std::thread writer([&] {
        size_t done = 0;
        while (done < fed.size()) {
            // write may take fewer bytes than offered, so the next round starts after those
            // already taken.
            const ssize_t n = ::write(ends[1], fed.data() + done, fed.size() - done);
            if (n <= 0) break;  // the reader stopped early: EPIPE
            done += size_t(n);
        }
        ::close(ends[1]);
    });
    const bool ok = ReadSongStream(ends[0], "standard input", bytes, error, limit);
    ::close(ends[0]);
    // The read end has to be closed before this. When the reader stops at its limit, the writer
    // may be waiting on a full pipe; closing makes its write fail with EPIPE, while joining first
    // would wait forever. This needs SIGPIPE ignored, as the test below does.
    writer.join();
    return ok;
}

TEST_F(FileKinds, AStreamIsReadMarkFirstAndNoFurtherThanItsLimit)
{
    ::signal(SIGPIPE, SIG_IGN);
    Bytes song = kSong;
    // 300 * 1024 is 307200 bytes: the 14 of kSong, then 307186 of filler.
    song.resize(300 * 1024, 0x55);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(ReadPipe(song, 300 * 1024, bytes, error)) << error;
    EXPECT_EQ(bytes, song) << "exactly the limit is read whole";

    // 307200 bytes against a limit of 262144: the read fails and keeps nothing, not even the part
    // within the limit.
    EXPECT_FALSE(ReadPipe(song, 256 * 1024, bytes, error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(error, "Cannot read standard input: it holds more than the 262144 bytes that are read from a stream.");

    const Bytes endlessZeros(1 << 20, 0);  // as `cat /dev/zero |` starts
    ASSERT_TRUE(ReadPipe(endlessZeros, kSongStreamLimit, bytes, error)) << error;
    EXPECT_EQ(bytes, Bytes(4, 0)) << "four bytes and no mark: the reader refuses that";
}

TEST_F(FileKinds, CheckWritableSaysWhatASaveWouldMeetAndLeavesNothing)
{
    std::string error;
    // The name does not exist yet, and the listing below shows that the check did not create it.
    EXPECT_TRUE(CheckWritable(Path("new.mid"), error)) << error;
    Put("old.mid", kSong);
    EXPECT_TRUE(CheckWritable(Path("old.mid"), error)) << error;
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.mid"});

    // The message names the missing parent folder as well as the target, so both paths are
    // compared in full.
    EXPECT_FALSE(CheckWritable(Path("missing/take.mid"), error));
    EXPECT_EQ(error, "Cannot save to \"" + Path("missing/take.mid") + "\": the folder \"" + Path("missing") +
                         "\" does not exist (" + std::strerror(ENOENT) + ").");
    EXPECT_FALSE(CheckWritable(m_dir.Path(), error));
    EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
    ASSERT_EQ(::chmod(Path("old.mid").c_str(), 0444), 0);
    EXPECT_FALSE(CheckWritable(Path("old.mid"), error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
}

TEST_F(FileKinds, WriteNewFileNeverReplaces)
{
    // Starts as true, so the false below must have been set by the call.
    bool taken = true;
    std::string error;
    ASSERT_TRUE(WriteNewFile(Path("take.mid"), kSong, taken, error)) << error;
    EXPECT_FALSE(taken);
    EXPECT_FALSE(WriteNewFile(Path("take.mid"), Bytes{'x'}, taken, error));
    // Tells a name already in use from other failures, which the return value alone cannot.
    EXPECT_TRUE(taken);
    Bytes bytes;
    ASSERT_TRUE(ReadFileBytes(Path("take.mid"), bytes, error));
    EXPECT_EQ(bytes, kSong);
    EXPECT_EQ(Entries(), std::vector<std::string>{"take.mid"});
}

TEST_F(FileKinds, TheNamedTemporaryFallbackWritesAndCleansUpToo)
{
    std::string error;
    // The first call creates the file and the second replaces it, so the name is tried both free
    // and taken.
    ASSERT_TRUE(detail::WriteFileAtomic(Path("song.mid"), Bytes{'o'}, error, false)) << error;
    ASSERT_TRUE(detail::WriteFileAtomic(Path("song.mid"), kSong, error, false)) << error;
    Bytes bytes;
    ASSERT_TRUE(ReadFileBytes(Path("song.mid"), bytes, error));
    EXPECT_EQ(bytes, kSong);
    EXPECT_EQ(Entries(), std::vector<std::string>{"song.mid"});
}

TEST_F(FileKinds, AShortWriteIsReportedAndThePreviousFileNamedOnlyWhenThereWasOne)
{
    // Only this name exists before the limit is set, so only its message may speak of a previous
    // file.
    Put("old.mid", {'o'});
    const Bytes big(64 * 1024, 0x55);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without this the signal would end the test program at the first write past the limit.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;  // as `ulimit -f 1` would
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // One string for each save, so both messages are still there once the limit has been lifted.
    std::string replacing, creating;
    const bool replaced = WriteFileAtomic(Path("old.mid"), big, replacing);
    const bool created = WriteFileAtomic(Path("new.mid"), big, creating);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(replaced);
    EXPECT_FALSE(created);
    EXPECT_NE(replacing.find("ulimit -f"), std::string::npos) << replacing;
    EXPECT_NE(replacing.find("The previous file is unchanged."), std::string::npos) << replacing;
    EXPECT_NE(creating.find("ulimit -f"), std::string::npos) << creating;
    EXPECT_EQ(creating.find("previous"), std::string::npos) << creating;
    // new.mid is absent altogether: a failed first save leaves no partial file under the final
    // name.
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.mid"});
}

}  // namespace
}  // namespace korvanel
