// SPDX-License-Identifier: GPL-3.0-or-later
// A song file of 2 GB (sparse: a header, a track's start, then zeros or nothing) read by
// korvanel-cli check under an address-space limit: a file whose events cannot fit says
// so in plain words (exit 2) and one with a structural error says that (exit 1), never a
// kill. And check, which stores no event, says "not enough memory" where the load does.
// AddressSanitizer cannot start under such a limit: the tests are left out there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

constexpr off_t kSize = off_t(2) << 30;

// A file of kSize bytes: a format-0 header, one track that runs to the end, and start
// at the beginning of its body; the rest is a hole that reads as zeros.
bool MakeSparseSong(const std::string& path, const std::vector<uint8_t>& start)
{
    const uint32_t length = uint32_t(kSize - 22);
    const Bytes head = Header(0, 1, 96) + TrackWithLength(length, start);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) && ::ftruncate(fd, kSize) == 0;
    return ::close(fd) == 0 && ok;
}

TEST(CliMemory, AHugeFileSaysNotEnoughMemoryOrItsStructuralErrorNeverAKill)
{
#ifdef KORVANEL_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
#endif
    ScratchDir dir;
    const struct {
        const char* what;
        std::vector<uint8_t> start;
        int status;
        std::string err;
    } cases[] = {
        // Zeros read as events of four bytes: 500 million of them, 12 GB.
        {"zeros to the end", {}, 2, "korvanel-cli: there is not enough memory for this song.\n"},
        // A text event whose count runs past the end: the file ends inside it.
        {"the first event cut",
         {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
         1,
         "song.mid: 予期しないところでファイルエンドに達しました.\n"},
        // One system exclusive event of 2 GB: the file and its copy do not fit in 3 GB.
        {"one event as large as the file",
         {0x00, 0xF0, 0x87, 0xFF, 0xFF, 0xFF, 0x63},
         2,
         "korvanel-cli: there is not enough memory for this song.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeSparseSong(dir / "song.mid", c.start));
        const CommandResult r =
            RunCommand("cd '" + dir.Path() + "' && ulimit -v 3000000 && '" KORVANEL_CLI "' check song.mid", dir.Path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// A song of 6 MB whose 1.5 million events take 36 MB as a loaded song: under a limit of
// 30 MB the file fits and its song does not, so check says what the load says (info loads
// it), though check stores no event; with room for the song both read it whole.
TEST(CliMemory, CheckSaysNotEnoughMemoryJustWhereTheLoadDoes)
{
#ifdef KORVANEL_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
#endif
    ScratchDir dir;
    std::vector<uint8_t> body;
    for (int i = 0; i < 1500000; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const Bytes file = Header(0, 1, 96) + Track(body);
    const int fd = ::open((dir / "song.mid").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, file.data(), file.size()), ssize_t(file.size()));
    ASSERT_EQ(::close(fd), 0);
    const struct {
        const char* limit;
        int status;
        std::string err;
    } cases[] = {
        {"30000", 2, "korvanel-cli: there is not enough memory for this song.\n"},
        {"unlimited", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        for (const char* command : {"check", "info"}) {
            SCOPED_TRACE(command);
            const CommandResult r = RunCommand("cd '" + dir.Path() + "' && ulimit -v " + c.limit +
                                                   " && '" KORVANEL_CLI "' " + command + " song.mid >/dev/null",
                                               dir.Path());
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_EQ(r.err, c.err);
        }
    }
}

}  // namespace
}  // namespace korvanel::test
