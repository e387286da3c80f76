// SPDX-License-Identifier: GPL-3.0-or-later
// The listing log written through the atomic file writer: read back and compared.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "document/file_io.h"
#include "sarbelin/listing_log.h"
#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using korvanel::test::AddTrack;
using korvanel::test::Ev;
using korvanel::test::ScratchDir;
using korvanel::test::TextEv;

// Writes a small listing to a log in a scratch folder and reads it back to compare the bytes.
// SmallListing makes the listing, WriteListingLog stores it and ReadBack returns the file as a
// string. One test writes twice to the same path; the other tries to write over a file made
// read-only.
std::string ReadBack(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(korvanel::ReadFileBytes(path, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// The 300-character text gives one cut line, and the number of notes sets how long the log is.
korvanel::Listing SmallListing(int notes)
{
    CSong song;
    song.m_wTrackCount = 1;
    CMIDITrack& track = AddTrack(song, 0, {TextEv(0, 0x01, std::string(300, 'x'))});
    for (int i = 0; i < notes; ++i) track.m_arrEvents.push_back(Ev(i, 0x90, 0x3C, {0x64}));
    return korvanel::BuildListing("s.mid", song);
}

// Matches do not overlap. The text looked for must not be empty, or the search would never move
// on.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(ListingLog, HoldsEveryLineAndItsCrLfAndIsReplacedByTheNextWrite)
{
    ScratchDir dir;
    const std::string path = dir / korvanel::kListingLogName;
    std::string error;
    // The longer log has to come first: bytes left over from it would show in the second
    // comparison.
    for (int notes : {3, 1}) {  // the second, shorter log replaces the first whole
        const korvanel::Listing listing = SmallListing(notes);
        ASSERT_TRUE(korvanel::WriteListingLog(listing, path, error)) << error;
        const std::string text = ReadBack(path);
        const auto bytes = listing.LogBytes();
        EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(Count(text, "\r\n"), listing.LineCount());
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_NE(text.find(std::string(247, 'x') + "...\r\n"), std::string::npos) << "the cut line ends in ...";
    }
}

TEST(ListingLog, AReadOnlyLogIsNotReplaced)
{
    ScratchDir dir;
    const std::string path = dir / korvanel::kListingLogName;
    std::string error;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // Written before the chmod, so that the refused write has old contents to leave in place.
    ASSERT_TRUE(korvanel::WriteFileAtomic(path, old, error)) << error;
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(korvanel::WriteListingLog(SmallListing(2), path, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadBack(path), "old");
}

}  // namespace
