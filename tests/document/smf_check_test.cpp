// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome without the song is the load's: on every reference file, on each cut short
// at every length and with bytes changed throughout, and on large files whose tracks the
// load reads side by side, whole and with a track that takes in the next.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "document/smf_check.h"
#include "tests/document/smf_bytes.h"

namespace korvanel {
namespace {

using test::Bytes;

// Compares the check with a load of bytes; false (with the difference reported) when they differ.
bool SameAsLoad(const Bytes& bytes, const std::string& what)
{
    CSong song;
    const LoadOutcome load = ReadSong(bytes, song);
    const LoadOutcome check = CheckSong(bytes);
    EXPECT_EQ(check.code, load.code) << what;
    EXPECT_EQ(check.headerAccepted, load.headerAccepted) << what;
    return check.code == load.code && check.headerAccepted == load.headerAccepted;
}

std::vector<Bytes> ReferenceFiles()
{
    std::vector<Bytes> files;
    if (DIR* d = ::opendir(KORVANEL_CORPUS_DIR)) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            Bytes bytes;
            std::string error;
            if (ReadFileBytes(std::string(KORVANEL_CORPUS_DIR) + "/" + e->d_name, bytes, error)) files.push_back(bytes);
        }
        ::closedir(d);
    }
    return files;
}

TEST(CheckSong, GivesTheLoadsOutcomeOnReferenceFilesCutAndChanged)
{
    const std::vector<Bytes> files = ReferenceFiles();
    if (files.empty()) GTEST_SKIP() << "no reference files at " KORVANEL_CORPUS_DIR;
    const uint8_t values[] = {0x00, 0x7F, 0x80, 0xC0, 0xF0, 0xF7, 0xFF};
    for (size_t f = 0; f < files.size(); ++f) {
        const Bytes& file = files[f];
        const std::string name = "file " + std::to_string(f);
        ASSERT_TRUE(SameAsLoad(file, name));
        // Every length through the header and the first track's start, then some 200 more;
        // some 100 places changed to each value.
        for (size_t n = 0; n < file.size(); n += n < 64 ? 1 : std::max<size_t>(1, file.size() / 200))
            ASSERT_TRUE(SameAsLoad(Bytes(file.begin(), file.begin() + long(n)), name + " cut to " + std::to_string(n)));
        for (size_t at = 0; at < file.size(); at += std::max<size_t>(1, file.size() / 100)) {
            for (uint8_t value : values) {
                Bytes changed = file;
                changed[at] = value;
                ASSERT_TRUE(SameAsLoad(changed, name + " byte " + std::to_string(at) + " = " + std::to_string(value)));
            }
        }
    }
}

TEST(CheckSong, GivesTheLoadsOutcomeOnFilesReadSideBySide)
{
    using namespace test;
    SetLargeFileBytes(0);  // every file is read side by side
    Bytes notes = {0x00, 0x91, 0x3C, 0x40};
    for (int i = 0; i < 200; ++i) notes.insert(notes.end(), {0x01, uint8_t(i % 128), uint8_t(i % 2 ? 0 : 0x40)});
    const Bytes third = Track(notes + kEndOfTrack);
    const uint32_t count = uint32_t(kEndOfTrack.size() + third.size());
    // The second track's last event is a text whose count takes in the third track.
    const Bytes takesInTheThird =
        notes + Bytes{0x00, 0xFF, 0x01, uint8_t(0x80 | (count >> 7)), uint8_t(count & 0x7F)} + kEndOfTrack;
    const Bytes first = Header(1, 4, 96) + Track(notes + kEndOfTrack);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"whole", first + Track(notes + kEndOfTrack) + third + third},
        {"a track takes in the next", first + Track(takesInTheThird) + third + third},
        {"a track announced longer",
         first + TrackWithLength(uint32_t(notes.size() + 9), notes + kEndOfTrack) + third + third},
        {"a track announced shorter",
         first + TrackWithLength(uint32_t(notes.size() - 1), notes + kEndOfTrack) + third + third},
        {"fewer tracks than announced", first + third},
        {"a foreign chunk between tracks", first + Text("XFIH") + DWord(3) + Bytes{1, 2, 3} + third + third + third},
        {"cut inside the last track", Cut(first + third + third + third, 40)},
    };
    for (const auto& c : cases) SameAsLoad(c.bytes, c.what);
    SetLargeFileBytes(size_t(1) << 20);
}

}  // namespace
}  // namespace korvanel
