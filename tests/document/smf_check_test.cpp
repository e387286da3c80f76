// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome without the song is the load's: on every reference file, on each cut short
// at every length and with bytes changed throughout, and on large files whose tracks the
// load reads side by side, whole and with a track that takes in the next (also with the
// memory reckoned, when nothing limits it); and within a memory budget, only where the
// load finds the memory.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/memory_room.h"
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
    // With memory that nothing limits, the check vouches, with the same outcome.
    MemoryBudget room(Room{SIZE_MAX, SIZE_MAX});
    const std::optional<LoadOutcome> within = CheckSongWithin(bytes, room);
    EXPECT_TRUE(within.has_value()) << what;
    const bool same = within && within->code == load.code && within->headerAccepted == load.headerAccepted;
    EXPECT_TRUE(same) << what;
    return check.code == load.code && check.headerAccepted == load.headerAccepted && same;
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

// The check vouches for an outcome only where the load, within the same memory, is
// refused nothing and gives that outcome; where the load ends with std::bad_alloc the
// check leaves the answer to it. Rooms from 4 KiB to 256 MiB over songs whose arrays grow
// past the first reservation, whose event carries a large block of its own, whose tracks
// are read side by side, and one with a structural error after a large track.
TEST(CheckSongWithin, VouchesOnlyForWhatTheLoadFindsTheMemoryFor)
{
    using namespace test;
    Bytes notes, programs;
    for (int i = 0; i < 20000; ++i) notes.insert(notes.end(), {0x00, 0x90, 0x3C, 0x40});
    // Program changes under running status: 2 bytes an event, beyond the estimate of 3.
    programs = {0x00, 0xC0, 0x01};
    for (int i = 0; i < 30000; ++i) programs.insert(programs.end(), {0x00, uint8_t(i % 128)});
    const Bytes bigText = Bytes{0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x00} + Bytes(1 << 21, 'x');
    const struct {
        const char* what;
        Bytes bytes;
        size_t largeFileBytes;
    } cases[] = {
        {"notes", Header(0, 1, 96) + Track(notes + kEndOfTrack), size_t(1) << 20},
        {"an array grown", Header(0, 1, 96) + Track(programs + kEndOfTrack), size_t(1) << 20},
        {"an event's own bytes", Header(0, 1, 96) + Track(notes + bigText + kEndOfTrack), size_t(1) << 20},
        {"tracks side by side",
         Header(1, 3, 96) + Track(notes + kEndOfTrack) + Track(programs + kEndOfTrack) + Track(notes + kEndOfTrack), 0},
        {"cut after a large track", Cut(Header(1, 2, 96) + Track(notes + kEndOfTrack) + Track(notes + kEndOfTrack), 9),
         size_t(1) << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLargeFileBytes(c.largeFileBytes);
        bool vouched = false, refused = false;
        for (size_t room = 4096; room <= (size_t(256) << 20); room *= 2) {
            SCOPED_TRACE(room);
            MemoryBudget loadBudget(Room{room, room}), checkBudget(Room{room, room});
            CSong song;
            std::optional<LoadOutcome> load;
            try {
                load = ReadSong(c.bytes, song, loadBudget);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            const std::optional<LoadOutcome> check = CheckSongWithin(c.bytes, checkBudget);
            if (!check) continue;
            vouched = true;
            ASSERT_TRUE(load.has_value()) << "the check vouched for a load that was refused its memory";
            EXPECT_EQ(check->code, load->code);
            EXPECT_EQ(check->headerAccepted, load->headerAccepted);
        }
        EXPECT_TRUE(vouched) << "256 MiB is room for every song here";
        EXPECT_TRUE(refused) << "4 KiB is room for none";
    }
    SetLargeFileBytes(size_t(1) << 20);
}

}  // namespace
}  // namespace korvanel
