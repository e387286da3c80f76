// SPDX-License-Identifier: GPL-3.0-or-later
// The listing made as a file's bytes are read is the listing of the song loaded from
// them, line for line, with the load's outcome, on every file of the reference corpus
// and the project's own, whole and cut at every length; and it stops when asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "sarbelin/listing.h"
#include "sarbelin/listing_stream.h"
#include "tests/support/midi_files.h"

namespace {

using korvanel::Listing;
using korvanel::LoadOutcome;

struct Listed {
    std::string bytes;
    LoadOutcome outcome;
};

Listed OfTheLoadedSong(std::span<const uint8_t> bytes)
{
    Listed listed;
    CSong song;
    listed.outcome = korvanel::ReadSong(bytes, song);
    korvanel::StreamListing("song.mid", song, [&](const Listing& chunk) {
        const auto part = chunk.LogBytes();
        listed.bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
        return true;
    });
    return listed;
}

Listed AsRead(std::span<const uint8_t> bytes)
{
    Listed listed;
    bool toldBeforeLines = false;
    bool told = false;
    EXPECT_TRUE(korvanel::StreamListingOfBytes(
        "song.mid", bytes,
        [&](const Listing& chunk) {
            toldBeforeLines = told;
            const auto part = chunk.LogBytes();
            listed.bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
            return true;
        },
        [&](const LoadOutcome& outcome) {
            told = true;
            listed.outcome = outcome;
        }));
    EXPECT_TRUE(told && toldBeforeLines);
    return listed;
}

}  // namespace

TEST(ListingStream, IsTheLoadedSongsListingOnEveryFileWholeAndCut)
{
    std::vector<std::string> files = korvanel::test::MidiFilesIn(KORVANEL_CORPUS_DIR);
    const std::vector<std::string> own = korvanel::test::MidiFilesIn(std::string(KORVANEL_SOURCE_DIR) + "/fuzz/corpus");
    files.insert(files.end(), own.begin(), own.end());
    ASSERT_FALSE(own.empty());
    size_t compared = 0;
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(korvanel::ReadFileBytes(file, bytes, error)) << error;
        // Every cut for a small file, a few hundred evenly spaced for a larger one.
        const size_t step = std::max<size_t>(1, bytes.size() / 300);
        for (size_t cut = bytes.size() + step; cut-- > 0;) {
            const size_t size = std::min(cut, bytes.size());
            const std::span<const uint8_t> part(bytes.data(), size);
            const Listed expected = OfTheLoadedSong(part);
            const Listed streamed = AsRead(part);
            ASSERT_EQ(streamed.bytes, expected.bytes) << file << " cut at " << size;
            ASSERT_EQ(streamed.outcome.code, expected.outcome.code) << file << " cut at " << size;
            ASSERT_EQ(streamed.outcome.headerAccepted, expected.outcome.headerAccepted) << file;
            ++compared;
            if (cut < step) break;
            cut -= step - 1;
        }
    }
    EXPECT_GT(compared, files.size());
}

TEST(ListingStream, StopsWhenTheSinkAsks)
{
    // A song of many events, so the listing comes in several chunks.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    std::vector<uint8_t> body;
    for (int i = 0; i < 200000; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const uint32_t length = uint32_t(body.size());
    file.insert(file.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    file.insert(file.end(), body.begin(), body.end());
    int calls = 0;
    EXPECT_FALSE(korvanel::StreamListingOfBytes(
        "song.mid", file, [&](const Listing&) { return ++calls < 2; }, [](const LoadOutcome&) {}));
    EXPECT_EQ(calls, 2);
}

// A file large enough that its tracks are first read side by side: whole, with a track
// whose events run past its announced end (the read goes on from there), with a broken
// mark, and cut inside the last track.
TEST(ListingStream, IsTheLoadedSongsListingWhenTracksAreReadSideBySide)
{
    auto track = [](int notes, int32_t lengthChange) {
        std::vector<uint8_t> body;
        for (int i = 0; i < notes; ++i) body.insert(body.end(), {0x00, 0x90, uint8_t(i % 128), 0x40});
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        const uint32_t length = uint32_t(int64_t(body.size()) + lengthChange);
        std::vector<uint8_t> chunk = {
            'M', 'T', 'r', 'k', uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    };
    auto file = [&](int32_t secondChange, bool badMark) {
        std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 1, 0xE0};
        for (int t = 0; t < 3; ++t) {
            std::vector<uint8_t> chunk = track(100000, t == 1 ? secondChange : 0);
            if (t == 1 && badMark) chunk[0] = 0x01;
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
        return bytes;
    };
    std::vector<std::vector<uint8_t>> cases = {file(0, false), file(-3, false), file(0, true), file(-3, false)};
    cases.back().resize(cases.back().size() - 1000);
    for (const std::vector<uint8_t>& bytes : cases) {
        ASSERT_GT(bytes.size(), size_t(1) << 20);
        const Listed expected = OfTheLoadedSong(bytes);
        const Listed streamed = AsRead(bytes);
        EXPECT_EQ(streamed.outcome.code, expected.outcome.code);
        EXPECT_TRUE(streamed.bytes == expected.bytes)
            << "listing differs, " << streamed.bytes.size() << " bytes against " << expected.bytes.size();
    }
}
